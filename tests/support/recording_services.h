#pragma once
// Platform services that record what the window asked for and answer as a test tells them.

#include "platform/services.h"
#include "qt_edge/qt_text.h"

#include <QGuiApplication>
#include <QList>
#include <QStringList>
#include <QUrl>

struct RecordingServices : platform::MessageBox,
                           platform::ErrorBox,
                           platform::FolderBrowser,
                           platform::DataLinkEditor,
                           platform::WebBrowser {
  QStringList messages;
  QStringList errors;
  QStringList folderCaptions;
  std::optional<QString> folderAnswer;
  QStringList editedFiles;
  QList<QUrl> openedUrls;
  int boxesUnderOverrideCursor = 0;  // messages and errors shown while the application had an override cursor

  void showMessage(const std::u16string& text) override {
    messages << qtedge::toQString(text);
    boxesUnderOverrideCursor += QGuiApplication::overrideCursor() != nullptr;
  }
  void showError(const std::u16string& text) override {
    errors << qtedge::toQString(text);
    boxesUnderOverrideCursor += QGuiApplication::overrideCursor() != nullptr;
  }
  std::optional<std::u16string> chooseFolder(const std::u16string& caption) override {
    folderCaptions << qtedge::toQString(caption);
    if (!folderAnswer) return std::nullopt;
    return qtedge::toU16String(*folderAnswer);
  }
  void open(const std::u16string& file) override { editedFiles << qtedge::toQString(file); }
  void openUrl(const std::u16string& address) override { openedUrls << QUrl(qtedge::toQString(address)); }

  platform::Services services() { return {*this, *this, *this, *this, *this}; }
};
