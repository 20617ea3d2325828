#pragma once
// Platform services for a window that a benchmark clicks: nothing is shown; an error goes to standard error.

#include "platform/services.h"
#include "text/unicode.h"

#include <QStringList>

#include <cstdio>

struct NoDialogs : platform::MessageBox, platform::ErrorBox, platform::FolderBrowser, platform::DataLinkEditor,
                   platform::WebBrowser {
  QStringList errors;
  void showMessage(const std::u16string&) override {}
  void showError(const std::u16string& text) override {
    errors << QString::fromStdU16String(text);
    std::fprintf(stderr, "error: %s\n", text::toUtf8(text).c_str());
  }
  std::optional<std::u16string> chooseFolder(const std::u16string&) override { return std::nullopt; }
  void open(const std::u16string&) override {}
  void openUrl(const std::u16string&) override {}
  platform::Services services() { return {*this, *this, *this, *this, *this}; }
};
