/*
 * Splits text at each CR LF into views that stay valid only as long as the text does.
 */
#include "windows/text.h"

namespace win32 {

std::vector<std::u16string_view> crLfLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  for (;;) {
    // An empty text gives one empty line.
    const size_t end = text.find(u"\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::u16string_view::npos) return lines;
    text.remove_prefix(end + 2);
  }
}

}  // namespace win32
