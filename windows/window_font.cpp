#include "windows/window_font.h"

#include "windows/dpi.h"
#include "windows/text.h"
#include "window_design/window_design.h"

namespace win32 {

Font windowFont(int pixels, bool underlined, int dpi) {
  // A negative height asks for the character height, the cell's height less its internal leading.
  return Font(CreateFontW(-scaled(pixels, dpi), 0, 0, 0, FW_BOLD, FALSE, underlined, FALSE, GB2312_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          wide(window_design::FontFace).c_str()));
}

}  // namespace win32
