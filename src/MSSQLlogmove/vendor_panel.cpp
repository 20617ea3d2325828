#include "MSSQLlogmove/vendor_panel.h"

#include "MSSQLlogmove/click_label.h"
#include "MSSQLlogmove/picture.h"
#include "MSSQLlogmove/placement.h"
#include "MSSQLlogmove/window_font.h"

#include <QPainter>

#include <algorithm>

namespace {

// A label of the vendor panel in its design's font and colour.
template <typename Label>
Label* styled(Label* label, const window_design::Control& design) {
  QFont font = ui::windowFont();
  font.setPixelSize(design.fontPixels);
  font.setUnderline(design.underlined);
  label->setFont(font);
  if (design.colour != window_design::TextColour::WindowText) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(design.colour == window_design::TextColour::Blue
                                                      ? window_design::BlueRgb
                                                      : window_design::GrayRgb));
    label->setPalette(palette);
  }
  return label;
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
  using window_design::control;
  setPanelFrame(*this);
  logo_ =
      place(new Picture(QImage(QStringLiteral(":/vendor_logo.png")), Picture::Fit::OwnSize, this), control(u"img1"));
  link_ = placeLabel(styled(new ClickLabel(designText(control(u"Label2")), this), control(u"Label2")),
                     control(u"Label2"));
  vendorName_ = placeLabel(styled(new QLabel(designText(control(u"Label1")), this), control(u"Label1")),
                           control(u"Label1"));
  qrCode_ = place(new Picture(QImage(QStringLiteral(":/vendor_qr.jpg")), Picture::Fit::Proportional, this),
                  control(u"img2"));
  qrCaption_ = placeLabel(styled(new StackedCharacters(designText(control(u"lbl2")), this), control(u"lbl2")),
                          control(u"lbl2"));
}

}  // namespace ui
