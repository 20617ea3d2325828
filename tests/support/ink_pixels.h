#pragma once
// What a widget paints of its own, for tests that a text is shown whole.

#include <QImage>
#include <QWidget>

// The pixels that a widget paints, on a transparent image, leaving out the faint edges of smoothed glyphs. A label
// that paints no more when it is given more room shows its whole text at its own size.
inline int InkPixels(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) >= 128;
  return ink;
}
