#include "MSSQLlogmove/window_font.h"

namespace ui {

QFont windowFont() {
  [[maybe_unused]] static const bool substituted = [] {
    const QString kai = QStringLiteral("AR PL UKai CN");
    QFont::insertSubstitution(QStringLiteral("楷体"), kai);
    QFont::insertSubstitution(QStringLiteral("KaiTi"), kai);
    return true;
  }();
  QFont font(QStringLiteral("楷体"));
  font.setPixelSize(16);
  font.setBold(true);
  return font;
}

}  // namespace ui
