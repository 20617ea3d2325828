#pragma once
// Text between the core's UTF-16 strings and the Windows API's: both are UTF-16, wchar_t being 16 bits on Windows.

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

inline std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// The lines of a text whose lines are separated by CR LF; a text ending in CR LF ends with an empty line.
std::vector<std::u16string_view> crLfLines(std::u16string_view text);

}  // namespace win32
