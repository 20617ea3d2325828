#pragma once
// The busy cursor while a program waits for the server on its one GUI thread: Windows shows one over a window that
// stops answering, Linux shows nothing of the kind, and a long wait would look like a hang.

#include <QGuiApplication>

namespace platform {

// The application's override cursor, not a control's, from construction to destruction: it lies over every window
// of the program, and goes before whatever the caller shows next, however the wait ends.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace platform
