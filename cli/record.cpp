#include "cli/record.h"

#include "text/unicode.h"

#include <nlohmann/json.hpp>

namespace cli {
namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

std::string isoTime(const QDateTime& time) { return utf8(time.toUTC().toString(Qt::ISODateWithMs)); }

}  // namespace

QString outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done: return QStringLiteral("done");
    case Outcome::Refused: return QStringLiteral("refused");
    case Outcome::NotFound: return QStringLiteral("not-found");
    case Outcome::NotRun: return QStringLiteral("not-run");
    case Outcome::Unreachable: return QStringLiteral("unreachable");
    case Outcome::LoginRefused: return QStringLiteral("login-refused");
    case Outcome::NoBackup: return QStringLiteral("no-backup");
    case Outcome::ChainBroken: return QStringLiteral("chain-broken");
  }
  return {};
}

QString actionName(Action action) {
  switch (action) {
    case Action::List: return QStringLiteral("list");
    case Action::Clean: return QStringLiteral("clean");
    case Action::Backup: return QStringLiteral("backup");
    case Action::Verify: return QStringLiteral("verify");
  }
  return {};
}

QString kindName(maintenance::TBackupKind kind) {
  switch (kind) {
    case maintenance::bkFull: return QStringLiteral("full");
    case maintenance::bkDifferential: return QStringLiteral("diff");
    case maintenance::bkLog: return QStringLiteral("log");
  }
  return {};
}

std::string reportLine(const Record& record) {
  nlohmann::ordered_json line;
  line["server"] = utf8(record.server);
  // A server as a whole has no database; a database the messages do not tell has an unknown one.
  if (record.database) {
    line["database"] = utf8(*record.database);
  } else if (!record.wholeServer) {
    line["database"] = nullptr;
  }
  line["action"] = utf8(actionName(record.action));
  if (record.action == Action::Backup) line["kind"] = utf8(kindName(record.kind));
  line["outcome"] = utf8(outcomeName(record.outcome));
  if (!record.errors.empty()) {
    line["errors"] = nlohmann::ordered_json::array();
    for (const auto& error : record.errors)
      line["errors"].push_back({{"number", error.number}, {"text", text::toUtf8(error.text)}});
  }
  if (!record.file.isEmpty()) line["file"] = utf8(record.file);
  if (!record.reason.isEmpty()) line["reason"] = utf8(record.reason);
  if (!record.verified.empty()) {
    line["files"] = nlohmann::ordered_json::array();
    for (const VerifiedFile& f : record.verified)
      line["files"].push_back({{"kind", utf8(kindName(f.kind))},
                               {"file", utf8(f.file)},
                               {"position", f.position},
                               {"finish", isoTime(f.finish)}});
    line["backup_finish"] = isoTime(record.verified.back().finish);
  }
  line["start"] = isoTime(record.start);
  line["end"] = isoTime(record.end);
  // Text that is no UTF-8 is replaced rather than thrown on, so that a line is always written.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace cli
