#pragma once
// Clicks the real window as a person does and takes a picture after each click: when the click ends in a message
// box, the picture shows the box over the window, and the box is answered with OK.

#include "server_report.h"

#include <QString>

class QAbstractButton;
class QWidget;

namespace tour {

class WindowWalk {
 public:
  WindowWalk(QWidget& window, QString pictureFolder);

  // Clicks the button; the step says what the window showed and names the picture written.
  Step click(QAbstractButton* button, const QString& picture);
  Step picture(const QString& action, const QString& picture);

 private:
  void save(const QString& picture, QWidget* box);

  QWidget& window_;
  QString folder_;
};

}  // namespace tour
