#include "MSSQLlogmove/click_label.h"
#include "MSSQLlogmove/picture.h"
#include "ink_pixels.h"
#include "window_fixture.h"

#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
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

// The picture as the window draws it, cut from a grab of the whole window.
QImage drawnImage(TMSSQL& window, QWidget& box, QSize size) {
  return window.grab().toImage().copy(QRect(box.mapTo(&window, QPoint(0, 0)), size));
}

QString decodedQrCode(const QImage& picture) {
  const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  if (zbarimg.isEmpty()) {
    ADD_FAILURE() << "zbarimg is not installed (zbar-tools; scripts/setup installs it)";
    return {};
  }
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("picture.png"));
  if (!picture.save(file)) {
    ADD_FAILURE() << "cannot write " << file.toStdString();
    return {};
  }
  QProcess decoder;
  decoder.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
  if (!decoder.waitForFinished(20000)) {
    decoder.kill();
    ADD_FAILURE() << "zbarimg did not finish";
    return {};
  }
  return QString::fromUtf8(decoder.readAllStandardOutput()).trimmed();
}

TEST_F(WindowTest, VendorPicturesAreCompiledInWithTheirFormsAndSizes) {
  const QImage logo(QStringLiteral(":/vendor_logo.png"));
  EXPECT_EQ(logo.size(), QSize(255, 109));
  EXPECT_TRUE(logo.hasAlphaChannel());
  QImageReader qr(QStringLiteral(":/vendor_qr.jpg"));
  EXPECT_EQ(qr.format(), "jpeg");
  EXPECT_EQ(qr.size(), QSize(258, 258));
  EXPECT_EQ(window->img1->image(), logo);
  EXPECT_EQ(window->img2->image(), QImage(QStringLiteral(":/vendor_qr.jpg")));
}

TEST_F(WindowTest, LogoIsDrawnAtItsOwnSizeWithThePanelShowingThroughItsTransparentPixels) {
  const QImage logo = window->img1->image().convertToFormat(QImage::Format_ARGB32);
  const QImage drawn = drawnImage(*window, *window->img1, logo.size());
  const QColor panel = window->palette().color(QPalette::Window);
  int transparent = 0;
  for (int y = 0; y < logo.height(); ++y) {
    for (int x = 0; x < logo.width(); ++x) {
      const QColor pixel = logo.pixelColor(x, y);
      ASSERT_TRUE(pixel.alpha() == 0 || pixel.alpha() == 255) << "an icon mask is all or nothing";
      transparent += pixel.alpha() == 0;
      ASSERT_EQ(drawn.pixelColor(x, y), pixel.alpha() == 0 ? panel : pixel) << x << "," << y;
    }
  }
  EXPECT_GT(transparent, 0);
  EXPECT_LT(transparent, logo.width() * logo.height());
}

TEST_F(WindowTest, QrPictureIsDrawnAt121By121AtTheTopLeftOfItsBoxAndStillReads) {
  ASSERT_EQ(window->img2->size(), QSize(121, 127));
  const QImage drawn = drawnImage(*window, *window->img2, window->img2->size());
  const QColor panel = window->palette().color(QPalette::Window);
  // The box reaches past the panel's lower edge and its first column lies on the panel's bevel: of the box, only
  // what lies inside the bevel is looked at, and there the picture is what does not have the panel's colour.
  const QRect inside =
      window->Panel1->contentsRect().intersected(window->img2->geometry()).translated(-window->img2->pos());
  QRect painted;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (drawn.pixelColor(x, y) != panel) painted |= QRect(x, y, 1, 1);
  EXPECT_EQ(painted, QRect(0, 0, 121, 121).intersected(inside));
  EXPECT_EQ(decodedQrCode(drawn.copy(0, 0, 121, 121)), Website);
}

TEST_F(WindowTest, CommittedQrPictureEncodesTheWebsite) {
  EXPECT_EQ(decodedQrCode(QImage(QStringLiteral(":/vendor_qr.jpg"))), Website);
}

TEST_F(WindowTest, EveryClickOnTheLinkOpensTheWebsite) {
  QTest::mouseClick(window->Label2, Qt::LeftButton);
  ASSERT_EQ(fakes.openedUrls.size(), 1);
  EXPECT_EQ(fakes.openedUrls[0].toString(), Website);
  QTest::mouseClick(window->Label2, Qt::LeftButton);
  EXPECT_EQ(fakes.openedUrls, QList<QUrl>(2, QUrl(Website)));
  EXPECT_TRUE(fakes.messages.isEmpty());
  EXPECT_TRUE(fakes.errors.isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window->btn1)) << "the link takes no focus";
}

TEST_F(WindowTest, NothingElseInTheVendorPanelReactsToAClick) {
  const QList<QWidget*> targets{window->img1, window->Label1, window->img2, window->lbl2, window->Panel1};
  for (QWidget* target : targets) {
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(target, Qt::LeftButton, {}, QPoint(5, 5));
  }
  QTest::mouseClick(window->Label2, Qt::RightButton);
  QTest::mouseClick(window->Label2, Qt::MiddleButton);
  EXPECT_TRUE(fakes.openedUrls.isEmpty());
  EXPECT_TRUE(fakes.messages.isEmpty());
  EXPECT_TRUE(fakes.errors.isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window->btn1));
}

TEST_F(WindowTest, LinkIsNeverATabStopAndKeepsTheArrowPointer) {
  for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    for (int i = 0; i < 20; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
      ASSERT_NE(QApplication::focusWidget(), static_cast<QWidget*>(window->Label2));
    }
  }
  EXPECT_EQ(window->Label2->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(window->Label2->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(window->Label2->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
