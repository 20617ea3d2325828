// Quorvel.exe: the application's start-up, its one window and the message loop.

#include "windows/core_actions.h"
#include "windows/main_window.h"
#include "windows/message_loop.h"
#include "windows/password_dialog.h"
#include "windows/shell_services.h"
#include "windows/title.h"

#include "connection/error_display_text.h"
#include "window_design/window_design.h"

#include <commctrl.h>
#include <ole2.h>

#include <memory>

int WINAPI wWinMain(HINSTANCE module, HINSTANCE, PWSTR, int show) {
  // COM, as a single-threaded apartment on this one GUI thread, for the imaging component that decodes the
  // pictures and for the shell's folder browser.
  if (FAILED(OleInitialize(nullptr))) return 1;
  const INITCOMMONCONTROLSEX commonControls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&commonControls);

  const std::u16string title = win32::applicationTitle();
  win32::SystemMessages messages(title);
  win32::ShellFolderBrowser folderBrowser;
  win32::ShellWebBrowser webBrowser;
  win32::ShellDataLinkEditor dataLinkEditor;
  HWND owner = nullptr;
  // The machine's one data link file, the same for every user: "选择数据库" makes it and opens it, "连接数据库"
  // connects through it.
  win32::CoreActions actions(QUORVEL_DATA_LINK_FILE, dataLinkEditor,
                             [&owner, &title](const std::u16string& login, const std::u16string& server) {
                               return win32::askPassword(owner, title, login, server);
                             });
  std::unique_ptr<TMSSQL> window;
  try {
    dataaccess::initializeEnvironment();
    window = std::make_unique<TMSSQL>(actions, win32::Services{messages, folderBrowser, webBrowser}, module);
  } catch (...) {
    // The start could not be finished: the error in a box of its own, and the program ends.
    win32::SystemMessages fatal{std::u16string(window_design::StartUpErrorTitle)};
    if (const std::optional<std::u16string> text = connection::errorDisplayMessage(std::current_exception()))
      fatal.showError(*text);
    OleUninitialize();
    return 1;
  }
  owner = window->handle();
  messages.setOwner(owner);
  folderBrowser.setOwner(owner);
  dataLinkEditor.setOwner(owner);
  ShowWindow(owner, show);
  const int exitCode = win32::runMessageLoop(owner);
  window.reset();
  OleUninitialize();
  return exitCode;
}
