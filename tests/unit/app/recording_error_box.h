#pragma once

#include "platform/services.h"

#include <QStringList>

struct RecordingErrorBox : platform::ErrorBox {
  QStringList shown;
  void showError(const QString& text) override { shown << text; }
};
