#include "app/application.h"

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "app/start_up.h"
#include "qt_edge/qt_services.h"
#include "qt_edge/qt_text.h"
#include "qt_edge/qt_wipe.h"
#include "qt_edge/qt_translation.h"
#include "window_design/window_design.h"

#include <QIcon>

#include <memory>

namespace app {

Application::Application(int& argc, char** argv, QString dataLinkFile)
    : QApplication(argc, argv),
      title_(qtedge::toQString(window_design::applicationTitle(qtedge::toU16String(applicationFilePath())))),
      dataLinkFile_(std::move(dataLinkFile)) {
  setWindowIcon(QIcon(QStringLiteral(":/quorvel.png")));
  platform::installQtTranslation(*this);
}

int Application::run() {
  platform::QtMessageBox messageBox(title_);
  platform::QtErrorBox errorBox(title_);
  platform::QtFolderBrowser folderBrowser;
  platform::DetachedDataLinkEditor dataLinkEditor;
  platform::DesktopWebBrowser webBrowser;
  std::unique_ptr<TMSSQL> window;

  platform::QtErrorBox fatalBox(qtedge::toQString(window_design::StartUpErrorTitle));
  const bool started = startUp(
      [&] {
        dataaccess::initializeEnvironment();
        // The window is the application's only top-level window, so it owns the taskbar entry and closing it
        // ends the loop.
        window = std::make_unique<TMSSQL>(
            platform::Services{messageBox, errorBox, folderBrowser, dataLinkEditor, webBrowser}, dataLinkFile_);
        window->qry1.setPasswordPrompt([title = title_](const std::u16string& login, const std::u16string& server)
                                           -> std::optional<std::u16string> {
          auto password = platform::askPassword(title, qtedge::toQString(login), qtedge::toQString(server));
          if (!password) return std::nullopt;
          std::u16string given = qtedge::toU16String(*password);
          qtedge::wipe(*password);
          return given;
        });
        window->show();
      },
      fatalBox);
  if (!started) return 1;
  return exec();
}

}  // namespace app
