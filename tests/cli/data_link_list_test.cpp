// The servers file's lines read into data link paths.

#include "cli/data_link_list.h"

#include <gtest/gtest.h>

namespace cli {
void PrintTo(const ListedDataLink& link, std::ostream* out) { *out << link.line << ": " << link.path.toStdString(); }
}  // namespace cli

namespace {

using cli::ListedDataLink;

TEST(ServersFile, OnePathALineCommentsAndBlankLinesSkippedRelativeOnesFromItsFolder) {
  const QString text = QStringLiteral(
      "# the nightly fleet\n"
      "\n"
      "sql01.udl\n"
      "  ../shared/sql02.udl  \r\n"
      "\t\n"
      "   # a comment after blanks\n"
      "/etc/quorvel/sql03 #4.udl\n"
      "sub/./sql05.udl");
  EXPECT_EQ(cli::parseServersFile(text, QStringLiteral("/etc/quorvel/fleet")),
            (std::vector<ListedDataLink>{{3, QStringLiteral("/etc/quorvel/fleet/sql01.udl")},
                                         {4, QStringLiteral("/etc/quorvel/shared/sql02.udl")},
                                         {7, QStringLiteral("/etc/quorvel/sql03 #4.udl")},
                                         {8, QStringLiteral("/etc/quorvel/fleet/sub/sql05.udl")}}));
  EXPECT_EQ(cli::parseServersFile(QStringLiteral("# none yet\n\n"), QStringLiteral("/etc")),
            std::vector<ListedDataLink>{});
}

}  // namespace
