// The list of servers from the browsers' answers, as the editor and the command line show it.

#include "connection/server_list.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

using dataaccess::BrowsedInstance;

TEST(ServerList, NamesEachInstanceAsADataLinkDoesOnceAndSorted) {
  // Answers from two browsers and this machine's twice (by unicast and by broadcast), in the order they came.
  const std::vector<BrowsedInstance> answers{
      {"DB02", "SQLEXPRESS", "14330"}, {"db01", "Reports", "1500"},    {"DB01", "MSSQLSERVER", "1433"},
      {"DB02", "sqlexpress", "14330"}, {"DB01", "mssqlserver", "1433"}, {"APP", "SQLEXPRESS", ""},
  };
  EXPECT_EQ(connection::serverList(answers),
            (QStringList{"APP\\SQLEXPRESS", "DB01", "db01\\Reports", "DB02\\SQLEXPRESS"}));
  EXPECT_TRUE(connection::serverList({}).isEmpty());
}

// Whoever answers on the network may send any name: one that would break the list's lines, or that a data link
// would read otherwise, is left out.
TEST(ServerList, LeavesOutNamesNoDataLinkCanHold) {
  const std::vector<BrowsedInstance> answers{
      {"DB01\nFORGED", "SQLEXPRESS", "1"}, {"DB01", "SQL\tEXPRESS", "1"}, {"DB01", "A\\B", "1"},
      {"DB,01", "SQLEXPRESS", "1"},         {"DB 01", "SQLEXPRESS", "1"},   {"DB01", "", "1"},
      {"", "SQLEXPRESS", "1"},              {"数据库01", "实例", "1"},
  };
  EXPECT_EQ(connection::serverList(answers), (QStringList{"数据库01\\实例"}));
}
