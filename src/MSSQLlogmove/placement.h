#pragma once
// Controls take the places they were designed with: the object name the design gives them and their box on the
// parent, in pixels.

#include <QFrame>
#include <QLabel>
#include <QString>

namespace ui {

template <typename Control>
Control* place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromUtf8(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// A label takes its design place and the size of its text in the font it resolves to: AR PL UKai's lines are
// taller than the faces the window was designed with, so the design's boxes would cut off the bottom of each line.
template <typename Label>
Label* placeLabel(Label* label, const char* name, int left, int top) {
  label->setObjectName(QString::fromUtf8(name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// The raised one-pixel border of the window's panels.
inline void setPanelFrame(QFrame& panel) {
  panel.setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel.setLineWidth(1);
}

}  // namespace ui
