// The tool's own connection as the server sees it: a login without VIEW SERVER STATE is let in although the
// server refuses it the connection's encryption, and its one row of sys.dm_exec_sessions carries the names that
// FreeTDS's LOGIN7 gave.

#include "data_link_file.h"
#include "odbc_client.h"
#include "standin_server.h"

#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"

#include <QTemporaryDir>

#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

namespace {

std::string machineName() {
  char name[HOST_NAME_MAX + 1] = {};
  ::gethostname(name, sizeof name);
  return name;
}

TEST(ToolSession, ALoginWithoutTheServersStateSeesItsOwnSessionAsFreeTdsNamedIt) {
  QTemporaryDir dir;
  testsupport::StandinServer server{testsupport::StandinOptions{}};
  testsupport::OdbcClient(server.odbcConnectionString()).run("create login clerk with password = 'Clerk-pw-1'");
  const auto udl = std::filesystem::path(dir.path().toStdString()) / "MSSQL.udl";
  testsupport::writeDataLinkFile(udl, testsupport::sqlLoginInitString(server, "clerk", "Clerk-pw-1"));
  dataaccess::Query query;
  query.setConnectionString(qtedge::toU16String("FILE NAME=" + QString::fromStdString(udl.string())));
  query.addSql(u"select host_name, program_name, login_name, status from sys.dm_exec_sessions");
  query.open();
  std::vector<std::vector<std::string>> rows;
  for (query.first(); !query.eof(); query.next()) {
    std::vector<std::string> row;
    for (const auto* column : {u"host_name", u"program_name", u"login_name", u"status"})
      row.push_back(qtedge::toQString(query.fieldByName(column)).toStdString());
    rows.push_back(row);
  }
  // FreeTDS names the host by gethostname; the tool gives it no application name, and it sends none.
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{machineName(), "", "clerk", "running"}}));
}

}  // namespace
