#pragma once
// The one place where a control's event meets its click handler. Qt does not let an exception pass through its
// event loop, so the handler's exception is caught here, at the handler's edge, and shown by the error display;
// the loop then goes on and the window stays usable.

#include "MSSQLlogmove/error_display.h"

#include <QObject>

namespace ui {

template <typename Sender, typename Signal, typename Receiver>
void connectHandler(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)(QObject*),
                    platform::ErrorBox& errorBox) {
  QObject::connect(sender, signal, receiver, [sender, receiver, handler, &errorBox] {
    try {
      (receiver->*handler)(sender);
    } catch (...) {
      ui::showError(errorBox, std::current_exception());
    }
  });
}

}  // namespace ui
