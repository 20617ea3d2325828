// The list of servers from the browsers' answers, as the editor and the command line show it, and the bounds of
// what one search takes from the network.

#include "connection/server_list.h"

#include "hostile_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using dataaccess::BrowsedInstance;

TEST(ServerList, NamesEachInstanceAsADataLinkDoesOnceAndSorted) {
  // Answers from two browsers and this machine's twice (by unicast and by broadcast), in the order they came.
  const std::vector<BrowsedInstance> answers{
      {u"DB02", u"SQLEXPRESS", u"14330"}, {u"db01", u"Reports", u"1500"},    {u"DB01", u"MSSQLSERVER", u"1433"},
      {u"DB02", u"sqlexpress", u"14330"}, {u"DB01", u"mssqlserver", u"1433"}, {u"APP", u"SQLEXPRESS", u""},
      {u"DB01", u"REPORTS", u"1500"},
  };
  EXPECT_EQ(connection::serverList(answers),
            (std::vector<std::u16string>{u"APP\\SQLEXPRESS", u"DB01", u"db01\\Reports", u"DB02\\SQLEXPRESS"}));
  EXPECT_TRUE(connection::serverList({}).empty());
}

// Whoever answers on the network may send any name: one that no machine or instance can have is left out, for it
// is only ever sent to be read otherwise by the data link that names it (server_names_test holds the rules).
TEST(ServerList, LeavesOutNamesNoServerCanHave) {
  const std::vector<BrowsedInstance> answers{
      {u"DB01", u"X}DRIVER={/path/evil.so}x", u"1"}, {u"DB01}DRIVER={/evil.so", u"MSSQLSERVER", u"1"},
      {u"DB01\nFORGED", u"SQLEXPRESS", u"1"},        {u"DB01", u"Default", u"1"},
      {u"DB01", u"", u"1"},                          {u"", u"SQLEXPRESS", u"1"},
      {u"数据库01", u"实例", u"1"},
  };
  EXPECT_EQ(connection::serverList(answers), (std::vector<std::u16string>{u"数据库01\\实例"}));
}

namespace {

std::string answerOf(const std::vector<std::string>& instances) {
  std::string data;
  for (const std::string& name : instances) data += "ServerName;DB01;InstanceName;" + name + ";tcp;1433;;";
  return testsupport::svrResp(data);
}

// Takes the datagrams until the answers say no more; how many were taken.
size_t takeAll(connection::ServerAnswers& answers, const std::vector<std::string>& datagrams) {
  size_t taken = 0;
  for (const std::string& datagram : datagrams) {
    ++taken;
    if (!answers.take(datagram)) break;
  }
  return taken;
}

}  // namespace

TEST(ServerAnswers, TakesAnswersOfUpToFiftyInstancesEach) {
  std::vector<std::string> fifty;
  for (int i = 0; i < 50; ++i) fifty.push_back("I" + std::to_string(i));
  std::vector<std::string> fiftyOne = fifty;
  fiftyOne.push_back("LAST");

  connection::ServerAnswers answers;
  EXPECT_TRUE(answers.take(answerOf(fiftyOne)));
  EXPECT_TRUE(answers.take(answerOf(fifty)));
  EXPECT_TRUE(answers.take("not an answer"));
  const auto list = answers.list();
  EXPECT_EQ(list.size(), 50u);
  EXPECT_EQ(std::count(list.begin(), list.end(), u"DB01\\LAST"), 0);
}

TEST(ServerAnswers, StopsAtTheMostInstances) {
  size_t counter = 0;
  std::vector<std::string> flood;
  for (size_t i = 0; i < connection::MostInstances / 50 + 10; ++i)
    flood.push_back(testsupport::floodAnswer(counter, 50));
  connection::ServerAnswers answers;
  EXPECT_EQ(takeAll(answers, flood), connection::MostInstances / 50 + 1);
  EXPECT_EQ(answers.list().size(), connection::MostInstances);
}

TEST(ServerAnswers, StopsAtTheMostAnswersEvenWhenTheyHoldNothing) {
  const std::vector<std::string> empty(connection::MostAnswers + 10, testsupport::svrResp(""));
  connection::ServerAnswers answers;
  EXPECT_EQ(takeAll(answers, empty), connection::MostAnswers);
  EXPECT_TRUE(answers.list().empty());
}

// Datagrams as full as UDP carries, each holding far more instances than a machine can have: their bytes bound them.
TEST(ServerAnswers, StopsAtTheMostBytes) {
  size_t counter = 0;
  const std::string full = testsupport::floodAnswer(counter, 0);
  ASSERT_GT(full.size(), testsupport::LargestDatagram - 100);
  const std::vector<std::string> flood(100, full);
  connection::ServerAnswers answers;
  EXPECT_EQ(takeAll(answers, flood), (connection::MostAnswerBytes + full.size() - 1) / full.size());
  EXPECT_TRUE(answers.list().empty());
}
