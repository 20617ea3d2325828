#pragma once
// The window on the real data-access layer against a stand-in server that each test starts with the options it
// needs: the road as a user walks it (list, check, clean, back up) and the server's side read back.

#include "data_link_file.h"
#include "odbc_client.h"
#include "standin_server.h"
#include "window_fixture.h"

#include "dataaccess/query.h"

#include <QListWidget>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

  // Selects the row by a click on its text and checks it with the space bar, as a user does.
  void check(const QString& name) {
    const auto found = window->chklst1->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    window->chklst1->scrollToItem(found.front());
    const QRect rect = window->chklst1->visualItemRect(found.front());
    QTest::mouseClick(window->chklst1->viewport(), Qt::LeftButton, {}, {rect.left() + 60, rect.center().y()});
    QTest::keyClick(window->chklst1, Qt::Key_Space);
    ASSERT_EQ(found.front()->checkState(), Qt::Checked) << name.toStdString();
  }

  // The database's entry in the server's saved state; null when it holds none of that name.
  nlohmann::json database(const std::string& name) const {
    const nlohmann::json state = server->state();
    for (const auto& db : state["databases"])
      if (db["name"] == name) return db;
    return nullptr;
  }
  std::string recovery(const std::string& name) const { return database(name).value("recovery", ""); }

  std::unique_ptr<testsupport::StandinServer> server;
  std::unique_ptr<testsupport::OdbcClient> admin;
};
