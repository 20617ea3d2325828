// The list of servers from the browsers' answers, as the editor and the command line show it.

#include "connection/server_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dataaccess::BrowsedInstance;

TEST(ServerList, NamesEachInstanceAsADataLinkDoesOnceAndSorted) {
  // Answers from two browsers and this machine's twice (by unicast and by broadcast), in the order they came.
  const std::vector<BrowsedInstance> answers{
      {u"DB02", u"SQLEXPRESS", u"14330"}, {u"db01", u"Reports", u"1500"},    {u"DB01", u"MSSQLSERVER", u"1433"},
      {u"DB02", u"sqlexpress", u"14330"}, {u"DB01", u"mssqlserver", u"1433"}, {u"APP", u"SQLEXPRESS", u""},
  };
  EXPECT_EQ(connection::serverList(answers),
            (std::vector<std::u16string>{u"APP\\SQLEXPRESS", u"DB01", u"db01\\Reports", u"DB02\\SQLEXPRESS"}));
  EXPECT_TRUE(connection::serverList({}).empty());
}

// Whoever answers on the network may send any name: one that would break the list's lines, or that a data link
// would read otherwise, is left out.
TEST(ServerList, LeavesOutNamesNoDataLinkCanHold) {
  const std::vector<BrowsedInstance> answers{
      {u"DB01\nFORGED", u"SQLEXPRESS", u"1"}, {u"DB01", u"SQL\tEXPRESS", u"1"}, {u"DB01", u"A\\B", u"1"},
      {u"DB,01", u"SQLEXPRESS", u"1"},         {u"DB 01", u"SQLEXPRESS", u"1"},   {u"DB01", u"", u"1"},
      {u"", u"SQLEXPRESS", u"1"},              {u"数据库01", u"实例", u"1"},
  };
  EXPECT_EQ(connection::serverList(answers), (std::vector<std::u16string>{u"数据库01\\实例"}));
}
