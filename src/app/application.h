#pragma once
// The application object: the ODBC environment, the password prompt, the platform services, the one window and
// the message loop.

#include <QApplication>

namespace app {

class Application : public QApplication {
 public:
  // dataLinkFile: the machine's data link file, handed to the window.
  Application(int& argc, char** argv, QString dataLinkFile);

  // The title of the application's message boxes, from the executable's file name.
  const QString& title() const { return title_; }

  // Makes the window and runs the message loop; the exit code.
  int run();

 private:
  QString title_;
  QString dataLinkFile_;
};

}  // namespace app
