#include "platform/file_creation.h"

#include <windows.h>

namespace platform {
namespace {

// The system's words for an error code, in the user's language, as FormatMessageW gives them.
std::u16string systemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text(buffer, buffer + length);
  LocalFree(buffer);
  return text;
}

}  // namespace

std::optional<std::u16string> createEmptyFile(const std::u16string& path) {
  // As the runtime's FileCreate makes it: read and write, shared with nobody while open, an existing file emptied.
  const std::wstring name(path.begin(), path.end());
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return systemMessage(GetLastError());
  CloseHandle(file);
  return std::nullopt;
}

}  // namespace platform
