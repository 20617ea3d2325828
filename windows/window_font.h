#pragma once
// The window's fonts: "楷体" in the character set GB2312, bold, at a character height of the design scaled to the
// monitor's DPI.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace win32 {

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// pixels: the design's character height at 96 DPI.
Font windowFont(int pixels, bool underlined, int dpi);

}  // namespace win32
