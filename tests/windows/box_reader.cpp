// Reads a message box of another program on the same display, as a person reads it: waits (up to ten seconds) for
// a visible dialog with the title given, prints its texts, one line each in UTF-8 ("text: …"), and whether it
// shows an icon ("icon: yes" or "icon: no"). Exit code 1 when no such box appeared.
// usage: box_reader.exe TITLE

#include "windows/text.h"

#include "text/unicode.h"

#include <windows.h>

#include <string>

namespace {

void print(const std::u16string& line) {
  const std::string bytes = text::toUtf8(line + u"\n");
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::u16string textOf(HWND window) {
  std::wstring buffer(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  buffer.resize(static_cast<size_t>(GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()))));
  return win32::utf16(buffer);
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
  wchar_t name[16];
  GetClassNameW(child, name, 16);
  if (_wcsicmp(name, L"Static") != 0 || !IsWindowVisible(child)) return TRUE;
  if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    print(SendMessageW(child, STM_GETICON, 0, 0) ? u"icon: yes" : u"icon: no");
  } else if (const std::u16string text = textOf(child); !text.empty()) {
    print(u"text: " + text);
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  for (int tries = 0; tries < 200; ++tries) {
    HWND box = FindWindowW(L"#32770", argv[1]);
    if (box && IsWindowVisible(box)) {
      EnumChildWindows(box, printChild, 0);
      return 0;
    }
    Sleep(50);
  }
  return 1;
}
