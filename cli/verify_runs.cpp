#include "cli/verify_runs.h"

#include "maintenance/verify.h"
#include "qt_edge/qt_text.h"

namespace cli {
namespace {

namespace lines = maintenance::verifylines;

QString text(std::u16string_view line) { return QString::fromUtf16(line.data(), qsizetype(line.size())); }

// A time as CONVERT style 121 writes it, on the server's clock.
QDateTime serverTime(const QString& text) {
  const QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  return QDateTime(local.date(), local.time(), Qt::UTC);
}

std::optional<maintenance::TBackupKind> kindOf(QChar type) {
  if (type == u'D') return maintenance::bkFull;
  if (type == u'I') return maintenance::bkDifferential;
  if (type == u'L') return maintenance::bkLog;
  return std::nullopt;
}

}  // namespace

VerifyRuns::VerifyRuns(const QStringList& names, const QDateTime& sent) : lastEnd_(sent) {
  for (const QString& name : names) {
    const QString key = name.toCaseFolded();
    if (given_.contains(key)) continue;
    order_.append(key);
    given_.insert(key, name);
  }
}

// "D 2024-05-01 01:30:00.000 1 D:\SQLBAK\Sales20240501013000_FULL.bak": the history's type, the finish on the
// server's clock (23 characters), the position and the file, which runs to the end.
std::optional<VerifiedFile> VerifyRuns::fileOf(const QString& line) const {
  const QString rest = line.mid(text(lines::BackupFile).size());
  if (rest.size() < 27 || rest[1] != u' ' || rest[25] != u' ') return std::nullopt;
  const auto kind = kindOf(rest[0]);
  const QDateTime finish = serverTime(rest.mid(2, 23));
  const qsizetype blank = rest.indexOf(u' ', 26);
  if (!kind || !finish.isValid() || blank < 0) return std::nullopt;
  bool ok = false;
  const int position = rest.mid(26, blank - 26).toInt(&ok);
  if (!ok) return std::nullopt;
  return VerifiedFile{*kind, rest.mid(blank + 1), position, finish.addMSecs(-clockOffsetMs_)};
}

std::vector<VerifyResult> VerifyRuns::take(const dataaccess::ServerMessage& message, const QDateTime& at) {
  std::vector<VerifyResult> settled;
  const QString line = qtedge::toQString(message.text);
  const bool own = !message.error && message.number == 0;
  if (own && line.startsWith(text(lines::ServerClock))) {
    const QDateTime server = serverTime(line.mid(text(lines::ServerClock).size()));
    if (server.isValid()) clockOffsetMs_ = at.msecsTo(server);
    return settled;
  }
  if (own && line == text(lines::Ended)) {
    ended_ = true;
    close(settled);
    return settled;
  }
  const QString opening = text(lines::DatabaseOpening), closing = text(lines::DatabaseClosing);
  if (own && line.startsWith(opening) && line.endsWith(closing) && line.size() >= opening.size() + closing.size()) {
    close(settled);
    run_ = Run{};
    run_->name = line.mid(opening.size(), line.size() - opening.size() - closing.size()).toCaseFolded();
    run_->start = lastEnd_;
    run_->end = at;
    return settled;
  }
  if (!run_) return settled;
  run_->end = at;
  if (message.error && message.number != 0) {
    run_->errors.push_back(message);
  } else if (own && line.startsWith(text(lines::BackupFile))) {
    if (auto file = fileOf(line)) run_->verified.push_back(*file);
  } else if (own && line == text(lines::NoFullBackup)) {
    run_->finding = line;
    run_->findingOutcome = Outcome::NoBackup;
  } else if (own && line == text(lines::ChainBroken)) {
    run_->finding = line;
    run_->findingOutcome = Outcome::ChainBroken;
  } else if (own && line.startsWith(text(lines::ScratchExists)) && line.endsWith(text(lines::ScratchExistsClosing))) {
    run_->finding = line;
    run_->findingOutcome = Outcome::Refused;
  }
  return settled;
}

// Ends the current database: refused by the server when it sent an error, else what the batch found, else done
// when there was a chain to verify.
void VerifyRuns::close(std::vector<VerifyResult>& settled) {
  if (!run_) return;
  Run run = std::move(*run_);
  run_.reset();
  lastEnd_ = run.end;
  seen_.insert(run.name, true);
  VerifyResult result;
  result.result.name = given_.value(run.name, run.name);
  result.result.errors = run.errors;
  result.result.outcome = !run.errors.empty()   ? Outcome::Refused
                          : !run.finding.isEmpty() ? run.findingOutcome
                          : run.verified.empty()  ? Outcome::NotRun
                                                  : Outcome::Done;
  result.result.start = run.start;
  result.result.end = run.end;
  result.reason = run.finding;
  result.verified = std::move(run.verified);
  settled.push_back(std::move(result));
}

std::vector<VerifyResult> VerifyRuns::finish(const QDateTime& at) {
  std::vector<VerifyResult> settled;
  // A database the batch was at when it was cut short has not been verified, whatever it had shown so far.
  if (run_ && !ended_) {
    run_->finding.clear();
    run_->verified.clear();
  }
  close(settled);
  for (const QString& name : order_) {
    if (seen_.contains(name)) continue;
    VerifyResult missing;
    missing.result.name = given_.value(name);
    missing.result.outcome = ended_ ? Outcome::NotFound : Outcome::NotRun;
    missing.result.start = lastEnd_;
    missing.result.end = at;
    settled.push_back(std::move(missing));
  }
  return settled;
}

}  // namespace cli
