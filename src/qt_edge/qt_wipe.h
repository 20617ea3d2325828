#pragma once
// A password held in a QString, overwritten once it is no longer needed (text/wipe.h says why).

#include "text/wipe.h"

#include <QByteArray>
#include <QString>

namespace qtedge {

// Overwrites the text's characters when this QString alone holds them, and leaves it empty. Characters that another
// QString shares (a widget's own text) are that one's: they are left to it, as overwriting them would change it too.
inline void wipe(QString& text) {
  if (text.isDetached()) text::wipeMemory(text.data(), size_t(text.size()) * sizeof(QChar));
  text.clear();
}

// The same for bytes read from a file.
inline void wipe(QByteArray& bytes) {
  if (bytes.isDetached()) text::wipeMemory(bytes.data(), size_t(bytes.size()));
  bytes.clear();
}

// Wipes the QString when the scope ends, however it ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(QString& text) : text_(text) {}
  ~WipeOnExit() { wipe(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  QString& text_;
};

}  // namespace qtedge
