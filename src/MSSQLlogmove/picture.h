#pragma once

#include <QImage>
#include <QWidget>

namespace ui {

// A picture box. Its image lies at the top left of the box, either at the image's own size, cut off where the box
// or its parent ends, or scaled to the largest size that fits the box with the image's proportions kept. Where the
// image is transparent, whatever lies behind the box shows.
class Picture : public QWidget {
 public:
  enum class Fit { OwnSize, Proportional };

  Picture(QImage image, Fit fit, QWidget* parent);

  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  Fit fit_;
};

}  // namespace ui
