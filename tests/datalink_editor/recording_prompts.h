#pragma once
// The editor's message boxes answered by the test, with what they were asked to show.

#include "prompts.h"

#include <QStringList>

struct RecordingPrompts : datalinkeditor::Prompts {
  QStringList errors;
  QStringList informations;
  QStringList questions;
  bool answer = true;

  void showError(const QString& text) override { errors << text; }
  void showInformation(const QString& text) override { informations << text; }
  bool confirm(const QString& text) override {
    questions << text;
    return answer;
  }
};
