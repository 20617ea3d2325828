#include "cli/run.h"

#include "cli/database_tally.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/password_source.h"
#include "cli/texts.h"
#include "connection/data_link.h"
#include "connection/database_list.h"
#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/query.h"
#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"
#include "qt_edge/qt_text.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

class Names : public connection::DatabaseNames {
 public:
  void clear() override { names.clear(); }
  void append(const std::u16string& name) override { names << qtedge::toQString(name); }
  QStringList names;
};

QStringList listDatabases(dataaccess::Query& query, const QString& dataLinkFile) {
  Names names;
  connection::listDatabases(query, names, qtedge::toU16String(dataLinkFile));
  query.close();
  return names.names;
}

bool isSystemDatabase(const QString& name) {
  return name == u"master" || name == u"model" || name == u"msdb" || name == u"tempdb";
}

// The server's messages as they come: informational ones on standard output, refusals with their number on
// standard error. The driver's own records (no number: a time-out, a cancel) are left to the call's error.
void show(const dataaccess::ServerMessage& message) {
  if (!message.error) {
    print(stdout, qtedge::toQString(message.text) + u'\n');
  } else if (message.number != 0) {
    print(stderr, texts::refusal(message.number, qtedge::toQString(message.text)) + u'\n');
  }
}

int maintain(dataaccess::Query& query, const Command& command) {
  QStringList names = command.names;
  if (command.userDatabases) {
    names = listDatabases(query, command.dataLinkFile);
    names.removeIf(isSystemDatabase);
  } else {
    query.setConnectionString(connection::DataLinkConnectionString(qtedge::toU16String(command.dataLinkFile)));
  }
  // An empty list would be the server's syntax error, as from the window with nothing checked.
  if (names.isEmpty()) {
    print(stdout, texts::closingLine({}) + u'\n');
    return AllDone;
  }
  std::vector<maintenance::CheckListItem> items;
  for (const QString& name : names) items.push_back({qtedge::toU16String(name), true});

  std::vector<dataaccess::ServerMessage> messages;
  query.setMessageObserver([&](const dataaccess::ServerMessage& message) {
    messages.push_back(message);
    show(message);
  });
  std::optional<dataaccess::Error> failed;
  try {
    if (command.action == Action::Clean) {
      maintenance::cleanLogs(query, items);
    } else {
      maintenance::backUp(query, items, qtedge::toU16String(command.folder), command.kind);
    }
  } catch (const dataaccess::Error& e) {
    if (!query.hasConnected()) throw;
    failed = e;
  }
  const DatabaseTally tally =
      tallyDatabases(command.action == Action::Clean ? Batch::LogCleanup : Batch::Backup, names, messages);
  // The refusals are on standard error already; an error of another kind (a time-out, a lost connection) is not.
  if (failed && std::none_of(messages.begin(), messages.end(), [&](const dataaccess::ServerMessage& m) {
        return m.error && m.number != 0 && dataaccess::cleanErrorText(m.text) == failed->message();
      })) {
    print(stderr, texts::failureLine(qtedge::toQString(failed->message())) + u'\n');
  }
  for (const RefusedDatabase& refused : tally.refusals) print(stderr, texts::refusedDatabase(refused) + u'\n');
  // The batch passes silently over a name the server has no database of: a schedule must not take that for done.
  if (tally.neither > 0) print(stderr, texts::failureLine(texts::neitherDoneNorRefused(tally.neither)) + u'\n');
  print(stdout, texts::closingLine(tally) + u'\n');
  return failed || tally.neither > 0 ? Refused : AllDone;
}

int list(dataaccess::Query& query, const Command& command) {
  const QChar end = command.nulSeparated ? QChar(u'\0') : QChar(u'\n');
  QString out;
  for (const QString& name : listDatabases(query, command.dataLinkFile)) out += name + end;
  print(stdout, out);
  return AllDone;
}

}  // namespace

int run(const Command& command) {
  try {
    if (!QFileInfo(command.dataLinkFile).isFile()) throw Failure(texts::noDataLinkFile(command.dataLinkFile), NoConnection);
    dataaccess::initializeEnvironment();
    dataaccess::Query query(commandLinePasswordPrompt(command.dataLinkFile));
    query.setCommandTimeout(command.timeoutSeconds);
    try {
      return command.action == Action::List ? list(query, command) : maintain(query, command);
    } catch (const dataaccess::Error& e) {
      throw Failure(qtedge::toQString(e.message()), query.hasConnected() ? Refused : NoConnection);
    } catch (const dataaccess::SilentAbort&) {
      throw Failure(texts::noPasswordGiven(), NoConnection);
    }
  } catch (const Failure& failure) {
    print(stderr, texts::failureLine(qtedge::toQString(failure.message())) + u'\n');
    return failure.exitCode();
  }
}

}  // namespace cli
