/*
 * Pumps the thread's queue, letting the window's dialog-key handling take each message first.
 */
#include "windows/message_loop.h"

namespace win32 {

void dispatch(HWND window, MSG& message) {
  if (IsWindow(window) && IsDialogMessageW(window, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int runMessageLoop(HWND window) {
  MSG message;
  BOOL result;
  while ((result = GetMessageW(&message, nullptr, 0, 0)) > 0) dispatch(window, message);
  // GetMessageW returning -1 means failure; exit code 1.
  return result == 0 ? static_cast<int>(message.wParam) : 1;
}

}  // namespace win32
