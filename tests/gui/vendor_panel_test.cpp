#include "MSSQLlogmove/click_label.h"
#include "MSSQLlogmove/picture.h"
#include "window_fixture.h"

#include <QFile>
#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace {

// The address the build was configured with, handed to this test by CMake as it is to the window.
const QString Website = QStringLiteral(QUORVEL_VENDOR_WEBSITE);

struct PanelChild {
  const char* name;
  QPoint place;
  QSize size;  // a label's size is that of its text, so only the pictures give one
  const char* text;
  int pixelSize;
  bool underline;
  std::optional<QColor> colour;  // no value: the window's own text colour
};

void PrintTo(const PanelChild& c, std::ostream* out) { *out << c.name; }

// The pixels that a widget paints of its own, on a transparent image, leaving out the faint edges of smoothed
// glyphs.
int InkPixels(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) >= 128;
  return ink;
}

// In the order of creation, which is also the order of stacking: a later child lies on top of an earlier one.
const PanelChild Children[] = {
    {"img1", {212, 64}, {289, 113}, nullptr, 0, false, {}},
    {"Label2", {346, 9}, {}, "了解更多……", 19, true, QColor(0x00, 0x00, 0xFF)},
    {"Label1", {10, 8}, {}, "Marveth\r\n专注数据库管理与维护工具。", 19, false, std::nullopt},
    {"img2", {0, 52}, {121, 127}, nullptr, 0, false, {}},
    {"lbl2", {121, 63}, {}, "微\r\n信\r\n服\r\n务\r\n号", 20, false, QColor(0x80, 0x80, 0x80)},
};

TEST_F(WindowTest, VendorPanelHoldsItsChildrenInCreationOrder) {
  QStringList stacked;
  for (QWidget* child : window->Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    stacked << child->objectName();
  QStringList expected;
  for (const PanelChild& c : Children) expected << QString::fromUtf8(c.name);
  EXPECT_EQ(stacked, expected);
}

TEST_F(WindowTest, VendorPanelChildrenHaveTheirPlaceSizeTextFontAndColour) {
  for (const PanelChild& c : Children) {
    SCOPED_TRACE(c.name);
    auto* child = window->Panel1->findChild<QWidget*>(QString::fromUtf8(c.name), Qt::FindDirectChildrenOnly);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->pos(), c.place);
    EXPECT_FALSE(child->autoFillBackground()) << "the panel shows behind every child";
    EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(child->toolTip().isEmpty());
    if (!c.text) {
      EXPECT_EQ(child->size(), c.size);
      continue;
    }
    auto* label = qobject_cast<QLabel*>(child);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    const QFontInfo font(label->font());
    EXPECT_EQ(font.family(), QStringLiteral("AR PL UKai CN"));
    EXPECT_EQ(font.pixelSize(), c.pixelSize);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.underline(), c.underline);
    EXPECT_EQ(label->palette().color(QPalette::WindowText),
              c.colour.value_or(window->palette().color(QPalette::WindowText)));
    // Sized to its text: with room to spare it paints no more than at its own size, so no line is cut off, and
    // the panel does not cut it off either.
    const int inkAtOwnSize = InkPixels(*label);
    const QSize ownSize = label->size();
    label->resize(ownSize + QSize(40, 40));
    EXPECT_EQ(InkPixels(*label), inkAtOwnSize);
    label->resize(ownSize);
    EXPECT_TRUE(window->Panel1->contentsRect().contains(label->geometry()));
  }
}

}  // namespace
