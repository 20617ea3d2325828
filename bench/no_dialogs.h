#pragma once
// Platform services for a window that a benchmark clicks: nothing is shown; an error goes to standard error.

#include "platform/services.h"

#include <cstdio>

struct NoDialogs : platform::MessageBox, platform::ErrorBox, platform::FolderBrowser, platform::DataLinkEditor,
                   platform::WebBrowser {
  QStringList errors;
  void showMessage(const QString&) override {}
  void showError(const QString& text) override {
    errors << text;
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
  }
  std::optional<QString> chooseFolder(const QString&) override { return std::nullopt; }
  void open(const QString&) override {}
  void openUrl(const QUrl&) override {}
  platform::Services services() { return {*this, *this, *this, *this, *this}; }
};
