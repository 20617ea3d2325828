// quorvel-tour DATA_LINK_FILE DISKS_FOLDER OUTPUT_FOLDER: the demo's walk through the real window on the
// stand-in, offscreen: list, check two databases, clean their logs, back them up in full. A picture after each
// step and summary.md go into OUTPUT_FOLDER; the exit code is 0 when every step did what it should.

#include "MSSQLlogmove/MSSQLlogmove.h"
#include "app/command_line.h"
#include "check_row.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_services.h"
#include "qt_edge/qt_text.h"
#include "qt_edge/qt_translation.h"
#include "server_report.h"
#include "window_walk.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSet>
#include <QTest>

#include <cstdio>
#include <exception>

namespace {

// The two databases the walk checks: the one whose log has grown largest, and the one with a Chinese name.
const QStringList CheckedDatabases{QStringLiteral("Sales"), QStringLiteral("销售数据")};

void say(const QString& line) { std::fprintf(stderr, "quorvel-tour: %s\n", app::terminalBytes(line).constData()); }

QList<tour::BackupFile> backupFilesWritten(const tour::ServerState& before, const tour::ServerState& after,
                                           const QString& disks) {
  const QSet<QString> earlier(before.backupFiles.begin(), before.backupFiles.end());
  QList<tour::BackupFile> written;
  for (const QString& file : after.backupFiles) {
    if (earlier.contains(file)) continue;
    tour::BackupFile f{file, tour::localPath(file, disks), -1};
    const QFileInfo local(f.localPath);
    if (!f.localPath.isEmpty() && local.isFile()) f.bytes = local.size();
    written.append(f);
  }
  return written;
}

int runTour(const QString& dataLink, const QString& disks, const QString& output) {
  // The boxes are titled as the installed tool titles them.
  const QString title = QStringLiteral("Quorvel");
  platform::QtMessageBox messageBox(title);
  platform::QtErrorBox errorBox(title);
  platform::QtFolderBrowser folderBrowser;
  platform::DetachedDataLinkEditor dataLinkEditor;
  platform::DesktopWebBrowser webBrowser;
  TMSSQL window(platform::Services{messageBox, errorBox, folderBrowser, dataLinkEditor, webBrowser}, dataLink);
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) say(QStringLiteral("the window did not become active"));

  dataaccess::Query report;
  report.setConnectionString(qtedge::toU16String(QStringLiteral("FILE NAME=") + dataLink));
  const tour::ServerState before = tour::readServerState(report);

  tour::WindowWalk walk(window, output);
  QList<tour::Step> steps;
  bool ok = true;
  // A step goes wrong when the window shows an error, or shows nothing where its action ends in a message.
  const auto expect = [&](const tour::Step& step, bool answers) {
    steps.append(step);
    if (step.error || step.message.isEmpty() == answers) {
      say(step.message.isEmpty() ? QStringLiteral("%1: the window showed no message").arg(step.action)
                                 : QStringLiteral("%1: the window said \"%2\"").arg(step.action, step.message));
      ok = false;
    }
  };

  expect(walk.click(window.连接数据库, QStringLiteral("1-list.png")), false);
  if (window.chklst1->count() == 0) {
    say(QStringLiteral("the list is empty"));
    ok = false;
  }
  for (const QString& name : CheckedDatabases)
    if (!tour::checkRow(window.chklst1, name)) {
      say(QStringLiteral("the list has no database %1 to check").arg(name));
      ok = false;
    }
  steps.append(walk.picture(QStringLiteral("✓ ") + CheckedDatabases.join(QStringLiteral(", ")),
                            QStringLiteral("2-checked.png")));
  expect(walk.click(window.删除数据库日志, QStringLiteral("3-clean.png")), true);
  QTest::mouseClick(window.rb1, Qt::LeftButton);
  expect(walk.click(window.Button1, QStringLiteral("4-backup.png")), true);

  const tour::ServerState after = tour::readServerState(report);
  const auto written = backupFilesWritten(before, after, disks);
  // A Markdown file, UTF-8 whatever the terminal's encoding.
  QSaveFile summary(output + QStringLiteral("/summary.md"));
  if (!summary.open(QIODevice::WriteOnly) ||
      summary.write(tour::summary(CheckedDatabases, steps, before, after, written).toUtf8()) < 0 ||
      !summary.commit()) {
    say(QStringLiteral("cannot write %1").arg(summary.fileName()));
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  platform::installQtTranslation(application);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 4) {
    say(QStringLiteral("usage: quorvel-tour DATA_LINK_FILE DISKS_FOLDER OUTPUT_FOLDER"));
    return 2;
  }
  try {
    dataaccess::initializeEnvironment();
    QDir().mkpath(arguments[3]);
    return runTour(QFileInfo(arguments[1]).absoluteFilePath(), QFileInfo(arguments[2]).absoluteFilePath(),
                   QFileInfo(arguments[3]).absoluteFilePath());
  } catch (const std::exception& e) {
    say(QString::fromUtf8(e.what()));
    return 1;
  }
}
