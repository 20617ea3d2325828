#pragma once
// The window on the real data-access layer against a stand-in server that each test starts with the options it
// needs: the road as a user walks it (list, check, clean, back up) and the server's side read back.

#include "check_row.h"
#include "data_link_file.h"
#include "odbc_client.h"
#include "standin_server.h"
#include "window_fixture.h"

#include "dataaccess/query.h"

#include <QListWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class RoadTest : public WindowTest {
 protected:
  void SetUp() override {
    dataaccess::initializeEnvironment();
    WindowTest::SetUp();
  }

  void startServer(testsupport::StandinOptions options = {}) {
    server = std::make_unique<testsupport::StandinServer>(std::move(options));
    admin = std::make_unique<testsupport::OdbcClient>(server->odbcConnectionString());
  }

  void writeDataLink(const std::string& password = {}) {
    testsupport::writeDataLinkFile(dataLinkFile().toStdString(),
                                   testsupport::sqlLoginInitString(*server, "sa", password));
  }

  QStringList listed() const {
    QStringList names;
    for (int row = 0; row < window->chklst1->count(); ++row) names << window->chklst1->item(row)->text();
    return names;
  }

  QStringList checkedNames() const {
    QStringList names;
    for (int row = 0; row < window->chklst1->count(); ++row)
      if (window->chklst1->item(row)->checkState() == Qt::Checked) names << window->chklst1->item(row)->text();
    return names;
  }

  // Checks the row as a user does: a click on its text, then the space bar.
  void check(const QString& name) {
    ASSERT_TRUE(tour::checkRow(window->chklst1, name)) << name.toStdString();
  }

  // The database's entry in the server's saved state; null when it holds none of that name.
  nlohmann::json database(const std::string& name) const {
    const nlohmann::json state = server->state();
    for (const auto& db : state["databases"])
      if (db["name"] == name) return db;
    return nullptr;
  }
  std::string recovery(const std::string& name) const { return database(name).value("recovery", ""); }
  long logSize(const std::string& name) const { return database(name)["files"][1]["size"]; }
  // The files in D:\SQLBAK of the server, sorted.
  QStringList backupFiles() const {
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(server->stateDir() / "disks" / "D" / "SQLBAK"))
      names << QString::fromStdString(entry.path().filename());
    names.sort();
    return names;
  }

  std::unique_ptr<testsupport::StandinServer> server;
  std::unique_ptr<testsupport::OdbcClient> admin;
};
