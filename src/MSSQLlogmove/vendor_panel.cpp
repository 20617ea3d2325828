#include "MSSQLlogmove/vendor_panel.h"

#include "MSSQLlogmove/click_label.h"
#include "MSSQLlogmove/picture.h"
#include "MSSQLlogmove/placement.h"
#include "MSSQLlogmove/window_font.h"

#include <QPainter>

#include <algorithm>

namespace {

QFont panelFont(int pixelSize) {
  QFont font = ui::windowFont();
  font.setPixelSize(pixelSize);
  return font;
}

template <typename Label>
Label* withFont(Label* label, const QFont& font) {
  label->setFont(font);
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

}  // namespace

namespace ui {

QUrl vendorWebsite() { return QUrl(QStringLiteral(QUORVEL_VENDOR_WEBSITE)); }

VendorPanel::VendorPanel(QWidget* parent) : QFrame(parent) {
  setPanelFrame(*this);
  logo_ = place(new Picture(QImage(QStringLiteral(":/vendor_logo.png")), Picture::Fit::OwnSize, this), "img1", 212,
                64, 289, 113);
  QFont linkFont = panelFont(19);
  linkFont.setUnderline(true);
  link_ = placeLabel(withFont(new ClickLabel(QStringLiteral("了解更多……"), this), linkFont), "Label2", 346, 9);
  setTextColour(link_, QColor(0x00, 0x00, 0xFF));
  vendorName_ = placeLabel(
      withFont(new QLabel(QStringLiteral("Marveth\r\n专注数据库管理与维护工具。"), this), panelFont(19)), "Label1", 10, 8);
  qrCode_ = place(new Picture(QImage(QStringLiteral(":/vendor_qr.jpg")), Picture::Fit::Proportional, this), "img2", 0,
                  52, 121, 127);
  qrCaption_ = placeLabel(
      withFont(new StackedCharacters(QStringLiteral("微\r\n信\r\n服\r\n务\r\n号"), this), panelFont(20)), "lbl2", 121, 63);
  setTextColour(qrCaption_, QColor(0x80, 0x80, 0x80));
}

}  // namespace ui
