// The vendor panel: the vendor's logo, its name and line of business, a link to its website and a QR code of it
// with a vertical caption. Nothing in it changes while the program runs.

#include "MSSQLlogmove/vendor_panel.h"

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "MSSQLlogmove/click_label.h"
#include "MSSQLlogmove/picture.h"
#include "MSSQLlogmove/window_font.h"

#include <QFrame>
#include <QPainter>

#include <algorithm>

namespace {

QFont panelFont(int pixelSize) {
  QFont font = ui::windowFont();
  font.setPixelSize(pixelSize);
  return font;
}

// A label sizes itself to its text at its place, so that a face taller than the one the panel was designed with
// still shows every line whole.
template <typename Label>
Label* placeLabel(Label* label, const char* name, int left, int top, const QFont& font) {
  label->setObjectName(QString::fromUtf8(name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFont(font);
  label->move(left, top);
  label->adjustSize();
  return label;
}

void setTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// A label whose lines, one character each, stand one character height apart, as the panel was designed. AR PL UKai
// sets its lines further apart than its characters are high (23 pixels at 20), so that a plain label's fifth line
// would run past the panel's lower edge.
class StackedCharacters : public QLabel {
 public:
  using QLabel::QLabel;

  QSize sizeHint() const override {
    int width = 0;
    for (const QString& line : lines()) width = std::max(width, fontMetrics().horizontalAdvance(line));
    return {width, int(lines().size()) * font().pixelSize()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const int pitch = font().pixelSize();
    const QStringList text = lines();
    for (int i = 0; i < text.size(); ++i)
      painter.drawText(QRect(0, i * pitch, width(), pitch), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                       text[i]);
  }

 private:
  QStringList lines() const { return text().split(QStringLiteral("\r\n")); }
};

ui::Picture* placePicture(ui::Picture* picture, const char* name, int left, int top, int width, int height) {
  picture->setObjectName(QString::fromUtf8(name));
  picture->setGeometry(left, top, width, height);
  return picture;
}

}  // namespace

namespace ui {

QUrl vendorWebsite() { return QUrl(QStringLiteral(QUORVEL_VENDOR_WEBSITE)); }

}  // namespace ui

void TMSSQL::makeVendorPanel() {
  using ui::Picture;
  img1 = placePicture(new Picture(QImage(QStringLiteral(":/vendor_logo.png")), Picture::Fit::OwnSize, Panel1),
                      "img1", 212, 64, 289, 113);
  QFont linkFont = panelFont(19);
  linkFont.setUnderline(true);
  Label2 = placeLabel(new ui::ClickLabel(QStringLiteral("了解更多……"), Panel1), "Label2", 346, 9, linkFont);
  setTextColour(Label2, QColor(0x00, 0x00, 0xFF));
  Label1 = placeLabel(new QLabel(QStringLiteral("Marveth\r\n专注数据库管理与维护工具。"), Panel1), "Label1", 10, 8,
                      panelFont(19));
  img2 = placePicture(new Picture(QImage(QStringLiteral(":/vendor_qr.jpg")), Picture::Fit::Proportional, Panel1),
                      "img2", 0, 52, 121, 127);
  lbl2 = placeLabel(new StackedCharacters(QStringLiteral("微\r\n信\r\n服\r\n务\r\n号"), Panel1), "lbl2", 121, 63,
                    panelFont(20));
  setTextColour(lbl2, QColor(0x80, 0x80, 0x80));
}
