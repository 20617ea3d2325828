/*
 * Gets the executable's full path, however long, and derives the message box title from it.
 */
#include "windows/title.h"

#include "window_design/window_design.h"
#include "windows/text.h"

#include <windows.h>

namespace win32 {

std::u16string applicationTitle() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length that fills the buffer means the path was cut short, so the buffer doubles, 260 to
    // 520, and the call repeats.
    if (length < path.size()) {
      path.resize(length);
      return window_design::applicationTitle(utf16(path));
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace win32
