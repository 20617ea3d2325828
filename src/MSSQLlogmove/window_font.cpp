#include "MSSQLlogmove/window_font.h"

#include "qt_edge/qt_text.h"
#include "window_design/window_design.h"

namespace ui {

QFont windowFont() {
  const QString face = qtedge::toQString(window_design::FontFace);
  [[maybe_unused]] static const bool substituted = [&face] {
    const QString kai = QStringLiteral("AR PL UKai CN");
    QFont::insertSubstitution(face, kai);
    QFont::insertSubstitution(QStringLiteral("KaiTi"), kai);
    return true;
  }();
  QFont font(face);
  font.setPixelSize(window_design::FontPixels);
  font.setBold(true);
  return font;
}

}  // namespace ui
