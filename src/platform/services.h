#pragma once
// The services of the operating system that the window uses, each behind a small interface so that tests can
// answer in place of a person and record what the window asked for.

#include <optional>
#include <string>

namespace platform {

// A plain modal message with one OK button and no icon.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void showMessage(const std::u16string& text) = 0;
};

// A modal message with the error icon.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  virtual void showError(const std::u16string& text) = 0;
};

// A modal folder browser; no value when the user cancels.
class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  virtual std::optional<std::u16string> chooseFolder(const std::u16string& caption) = 0;
};

// Opens a data link file in the data link editor and returns without waiting for it.
class DataLinkEditor {
 public:
  virtual ~DataLinkEditor() = default;
  virtual void open(const std::u16string& file) = 0;
};

// Hands a web address ("https://…") to the user's browser; whether that worked is not reported.
class WebBrowser {
 public:
  virtual ~WebBrowser() = default;
  virtual void openUrl(const std::u16string& address) = 0;
};

// What the window is given when it is made; the services outlive it.
struct Services {
  MessageBox& messageBox;
  ErrorBox& errorBox;
  FolderBrowser& folderBrowser;
  DataLinkEditor& dataLinkEditor;
  WebBrowser& webBrowser;
};

}  // namespace platform
