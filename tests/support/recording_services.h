#pragma once
// Platform services that record what the window asked for and answer as a test tells them.

#include "platform/services.h"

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

  void showMessage(const QString& text) override {
    messages << text;
    boxesUnderOverrideCursor += QGuiApplication::overrideCursor() != nullptr;
  }
  void showError(const QString& text) override {
    errors << text;
    boxesUnderOverrideCursor += QGuiApplication::overrideCursor() != nullptr;
  }
  std::optional<QString> chooseFolder(const QString& caption) override {
    folderCaptions << caption;
    return folderAnswer;
  }
  void open(const QString& file) override { editedFiles << file; }
  void openUrl(const QUrl& address) override { openedUrls << address; }

  platform::Services services() { return {*this, *this, *this, *this, *this}; }
};
