#pragma once

#include <QFont>

namespace ui {

// The window's font: "楷体", bold, 16 pixels high. Neither "楷体" nor "KaiTi" is known to fontconfig, and without
// a substitution Qt silently takes whatever CJK face is installed; both names are mapped to AR PL UKai, the Kai
// face that Debian ships, the first time the font is asked for.
QFont windowFont();

}  // namespace ui
