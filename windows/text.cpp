#include "windows/text.h"

#include <windows.h>

namespace win32 {

std::u16string fromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return utf16(result);
}

std::string toUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  const std::wstring source = wide(text);
  const int length = WideCharToMultiByte(CP_UTF8, 0, source.data(), static_cast<int>(source.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, source.data(), static_cast<int>(source.size()), result.data(), length, nullptr,
                      nullptr);
  return result;
}

std::vector<std::u16string_view> crLfLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  for (;;) {
    const size_t end = text.find(u"\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::u16string_view::npos) return lines;
    text.remove_prefix(end + 2);
  }
}

}  // namespace win32
