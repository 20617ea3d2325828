#pragma once
// The message loop. Every message for the window goes through IsDialogMessageW first, which gives the window a
// dialog's keys: Tab and Shift+Tab through the tab stops in their order, Enter and Space on the focused button,
// the arrow keys within the radio group.

#include <windows.h>

namespace win32 {

// Handles one message retrieved from the queue.
void dispatch(HWND window, MSG& message);

// Runs until the quit message arrives, which the window posts when it is destroyed; the exit code it carries.
int runMessageLoop(HWND window);

}  // namespace win32
