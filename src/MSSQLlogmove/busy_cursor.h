#pragma once
// The busy cursor while a handler waits for the server. A handler runs on the one GUI thread, so the window does
// not answer while the server works on a batch; Windows shows its busy cursor over a window that stops answering,
// Linux shows nothing of the kind, and a cleanup of many databases would look like a hang.

#include <QApplication>

namespace ui {

// The application's override cursor, not a control's, from construction to destruction: it lies over every
// window of the program and goes before the handler shows its message, or, when the work fails, before the
// handler's edge shows the error.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// What work returns, worked out under the busy cursor.
template <typename Work>
auto WhileBusy(Work work) {
  const BusyCursor busy;
  return work();
}

}  // namespace ui
