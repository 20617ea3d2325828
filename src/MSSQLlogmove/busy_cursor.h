#pragma once
// The busy cursor while a handler waits for the server. A handler runs on the one GUI thread, so the window does
// not answer while the server works on a batch; Windows shows its busy cursor over a window that stops answering,
// Linux shows nothing of the kind, and a cleanup of many databases would look like a hang.

#include "qt_edge/busy_cursor.h"

namespace ui {

// What work returns, worked out under the busy cursor.
template <typename Work>
auto whileBusy(Work work) {
  const platform::BusyCursor busy;
  return work();
}

}  // namespace ui
