#pragma once
// The system's dialogs and shell that the window uses, each behind a small interface so that tests can answer in
// place of a person and record what the window asked for.

#include <optional>
#include <string>

namespace win32 {

// The modal message boxes: the plain message, with one OK button and no icon, and the error, with the error icon.
class Messages {
 public:
  virtual ~Messages() = default;
  virtual void showMessage(const std::u16string& text) = 0;
  virtual void showError(const std::u16string& text) = 0;
};

// A modal folder browser; no value when the user cancels.
class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  virtual std::optional<std::u16string> chooseFolder(const std::u16string& caption) = 0;
};

// Hands a web address to the user's browser; whether that worked is not reported.
class WebBrowser {
 public:
  virtual ~WebBrowser() = default;
  virtual void openUrl(const std::u16string& address) = 0;
};

// What the window is given when it is made; the services outlive it.
struct Services {
  Messages& messages;
  FolderBrowser& folderBrowser;
  WebBrowser& webBrowser;
};

}  // namespace win32
