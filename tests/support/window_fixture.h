#pragma once

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "print_qstring.h"
#include "recording_services.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A shown, active window over recording services, its data link file in a temporary folder of its own (not
// created).
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dataLinkFolder.isValid());
    window = std::make_unique<TMSSQL>(fakes.services(), dataLinkFile());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  void TearDown() override {
    window.reset();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window was left open";
  }

  QString dataLinkFile() const { return dataLinkFolder.filePath(QStringLiteral("MSSQL.udl")); }

  QTemporaryDir dataLinkFolder;
  RecordingServices fakes;
  std::unique_ptr<TMSSQL> window;
};
