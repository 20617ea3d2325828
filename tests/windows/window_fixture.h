#pragma once
// The window made with recording fakes, shown on the test's display and in the foreground, and the input a
// person gives it: keys and clicks through SendInput, so that they take the system's own way to the controls.

#include "recording_fakes.h"
#include "windows/main_window.h"
#include "windows/message_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The text of a UTF-16 string in test output, as UTF-8.
std::string shown(std::u16string_view text);

// A control's text, as GetWindowTextW reads it.
std::u16string controlText(HWND control);

// Handles what the window's queue holds, for a while, so that input sent through the system has arrived.
void settle(HWND window);

class WindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWND control(std::u16string_view name) const { return window->control(name); }
  // Presses and releases a key, with Shift held when asked.
  void press(WORD key, bool shift = false);
  // A click of the left button at a point of the control's client area.
  void click(HWND target, POINT at);
  // A click at the middle of the control.
  void click(HWND target);
  std::u16string focusName() const;

  RecordingActions actions;
  RecordingServices fakes;
  std::unique_ptr<TMSSQL> window;
};
