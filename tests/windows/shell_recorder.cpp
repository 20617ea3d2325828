// Stands in for the programs the shell starts (the data link editor, the web browser): appends its command line,
// as UTF-8 and one line each, to the file that the environment variable QUORVEL_SHELL_RECORD names.

#include "windows/text.h"

#include "text/unicode.h"

#include <windows.h>

int wmain() {
  wchar_t file[MAX_PATH];
  if (!GetEnvironmentVariableW(L"QUORVEL_SHELL_RECORD", file, MAX_PATH)) return 2;
  HANDLE record =
      CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (record == INVALID_HANDLE_VALUE) return 1;
  const std::string line = text::toUtf8(win32::utf16(GetCommandLineW()) + u"\n");
  DWORD written = 0;
  WriteFile(record, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(record);
  return 0;
}
