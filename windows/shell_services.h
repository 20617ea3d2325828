#pragma once
// The services as Windows provides them: MessageBoxW, the shell's folder browser and ShellExecuteW.

// The core's services first: <windows.h> would rename its MessageBox to MessageBoxW.
#include "platform/services.h"
#include "windows/services.h"

#include <windows.h>

namespace win32 {

// Boxes titled with the application title, modal over the owner window once there is one.
class SystemMessages : public Messages {
 public:
  explicit SystemMessages(std::u16string title) : title_(std::move(title)) {}
  void setOwner(HWND owner) { owner_ = owner; }
  void showMessage(const std::u16string& text) override;
  void showError(const std::u16string& text) override;

 private:
  std::u16string title_;
  HWND owner_ = nullptr;
};

// The shell's browse-for-folder dialog in its new style, rooted at the desktop, with nothing chosen in advance, no
// button for a new folder, and OK only while a folder of the file system is selected.
class ShellFolderBrowser : public FolderBrowser {
 public:
  void setOwner(HWND owner) { owner_ = owner; }
  std::optional<std::u16string> chooseFolder(const std::u16string& caption) override;

 private:
  HWND owner_ = nullptr;
};

// The shell's default action for the address, the user's web browser; the tool does not wait for it.
class ShellWebBrowser : public WebBrowser {
 public:
  void openUrl(const std::u16string& address) override;
};

// Opens a file with the shell's "open", owned by owner; for a data link file that is the system's "Data Link
// Properties". The tool does not wait for it, nor learn whether it started.
void shellOpen(HWND owner, const std::u16string& file);

// The data link editor as the core asks for it: the shell's "open" of the file, owned by the main window.
class ShellDataLinkEditor : public platform::DataLinkEditor {
 public:
  void setOwner(HWND owner) { owner_ = owner; }
  void open(const std::u16string& file) override { shellOpen(owner_, file); }

 private:
  HWND owner_ = nullptr;
};

}  // namespace win32
