/*
 * Gives each test a TMSSQL window built over recording services, shown and active before the test
 * runs and destroyed after it.
 */
#pragma once

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "print_qstring.h"
#include "recording_services.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A shown, active window over recording services.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<TMSSQL>(fakes.services());
    window->show();
    window->activateWindow();
    // A window that never becomes active fails setup before any input is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  void TearDown() override {
    window.reset();
    // Catches any dialog or window that outlived the test.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window was left open";
  }

  RecordingServices fakes;
  std::unique_ptr<TMSSQL> window;
};
