#pragma once
// Controls take the places the window's design gives them (window_design/window_design.h): its name as their
// object name, its box on the parent in pixels, and its text.

#include "qt_edge/qt_text.h"
#include "window_design/window_design.h"

#include <QFrame>
#include <QLabel>
#include <QString>

namespace ui {

// The design's text of a control.
inline QString designText(const window_design::Control& design) { return qtedge::toQString(design.caption); }

template <typename Control>
Control* place(Control* control, const window_design::Control& design) {
  control->setObjectName(qtedge::toQString(design.name));
  control->setGeometry(design.left, design.top, design.width, design.height);
  return control;
}

// A label takes its design place and the size of its text in the font it resolves to: AR PL UKai's lines are
// taller than the faces the window was designed with, so the design's boxes would cut off the bottom of each line.
template <typename Label>
Label* placeLabel(Label* label, const window_design::Control& design) {
  label->setObjectName(qtedge::toQString(design.name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->move(design.left, design.top);
  label->adjustSize();
  return label;
}

// The raised one-pixel border of the window's panels.
inline void setPanelFrame(QFrame& panel) {
  panel.setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel.setLineWidth(1);
}

}  // namespace ui
