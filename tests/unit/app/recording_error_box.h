#pragma once

#include "platform/services.h"
#include "qt_edge/qt_text.h"

#include <QStringList>

struct RecordingErrorBox : platform::ErrorBox {
  QStringList shown;
  void showError(const std::u16string& text) override { shown << qtedge::toQString(text); }
};
