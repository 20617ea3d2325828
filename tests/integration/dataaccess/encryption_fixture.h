#pragma once
// A data link for a SQL login on a stand-in, listing the databases through it, and what the stand-in's journal says
// of each login's protection. The connection's own freetds.conf goes into a runtime folder of the test's.

#include "data_link_file.h"
#include "standin_journal.h"
#include "standin_server.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"
#include "text/unicode.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

class EncryptionFixture : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* before = std::getenv("XDG_RUNTIME_DIR")) runtimeBefore_ = before;
    setenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    if (runtimeBefore_) {
      setenv("XDG_RUNTIME_DIR", runtimeBefore_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  bool runtimeFolderEmpty() const { return QDir(runtime_.path()).isEmpty(); }

  std::filesystem::path udlPath() const { return std::filesystem::path(dir_.path().toStdString()) / "MSSQL.udl"; }

  // The data link the editor writes for a SQL login on the server, with the provider and the properties given.
  // host: the Data Source's, the server's port after it.
  void writeLink(const testsupport::StandinServer& server, const std::string& provider = "SQLOLEDB.1",
                 const std::string& more = {}, const std::string& host = "127.0.0.1") const {
    std::string init = testsupport::sqlLoginInitString(server);
    init.replace(init.find("SQLOLEDB.1"), 10, provider);
    init.replace(init.find("Data Source=127.0.0.1,"), 22, "Data Source=" + host + ",");
    testsupport::writeDataLinkFile(udlPath(), init + (more.empty() ? "" : ";" + more));
  }

  // The error message of listing the databases, empty when they were listed.
  std::string listingError() const {
    dataaccess::Query query;
    return listingError(query);
  }
  // The same on a query of the test's, which keeps its connection.
  std::string listingError(dataaccess::Query& query) const {
    query.close();
    query.setConnectionString(qtedge::toU16String("FILE NAME=" + dir_.filePath("MSSQL.udl")));
    query.clearSql();
    query.addSql(u"select name from master..sysdatabases");
    try {
      query.open();
    } catch (const dataaccess::Error& e) {
      return text::toUtf8(e.message());
    }
    return query.eof() ? "nothing listed" : "";
  }

  // How the server saw each login protected: "tls=full", "tls=login", ….
  static std::vector<std::string> logins(const testsupport::StandinServer& server) {
    std::vector<std::string> protections;
    for (const auto& entry : testsupport::readJournal(server.stateDir() / "journal.log")) {
      if (entry.kind == "login") protections.push_back(entry.text);
    }
    return protections;
  }

  QTemporaryDir dir_;
  QTemporaryDir runtime_;
  std::optional<std::string> runtimeBefore_;
};

using Protections = std::vector<std::string>;
