// Quorvel.exe: the application's start-up, its one window and the message loop.

#include "windows/demo_actions.h"
#include "windows/main_window.h"
#include "windows/message_loop.h"
#include "windows/shell_services.h"
#include "windows/text.h"
#include "windows/title.h"
#include "window_design/window_design.h"

#include <commctrl.h>
#include <ole2.h>

#include <memory>

namespace {

// The machine's one data link file, the same for every user; "选择数据库" makes it and opens it, "连接数据库"
// connects through it.
constexpr std::u16string_view DataLinkFile = u"C:\\Program Files\\Internet Explorer\\MSSQL.udl";

}  // namespace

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
  win32::DemoActions actions{std::u16string(DataLinkFile)};
  std::unique_ptr<TMSSQL> window;
  try {
    window = std::make_unique<TMSSQL>(actions, win32::Services{messages, folderBrowser, webBrowser}, module);
  } catch (...) {
    // The window could not be made: the error in a box of its own, and the program ends.
    win32::SystemMessages fatal{std::u16string(window_design::StartUpErrorTitle)};
    if (const std::optional<std::u16string> text = actions.errorMessage(std::current_exception()))
      fatal.showError(*text);
    OleUninitialize();
    return 1;
  }
  messages.setOwner(window->handle());
  folderBrowser.setOwner(window->handle());
  actions.setOwner(window->handle());
  ShowWindow(window->handle(), show);
  const int exitCode = win32::runMessageLoop(window->handle());
  window.reset();
  OleUninitialize();
  return exitCode;
}
