#pragma once
// The editor's message boxes answered by the test, with what they were asked to show.

#include "datalink-editor/prompts.h"

#include <QGuiApplication>
#include <QStringList>

struct RecordingPrompts : datalinkeditor::Prompts {
  QStringList errors;
  QStringList informations;
  QStringList questions;
  bool answer = true;
  // A box under the busy cursor tells the user to wait while it waits for them.
  bool shownWhileBusy = false;

  void showError(const QString& text) override {
    noteCursor();
    errors << text;
  }
  void showInformation(const QString& text) override {
    noteCursor();
    informations << text;
  }
  bool confirm(const QString& text) override {
    noteCursor();
    questions << text;
    return answer;
  }

 private:
  void noteCursor() { shownWhileBusy |= QGuiApplication::overrideCursor() != nullptr; }
};
