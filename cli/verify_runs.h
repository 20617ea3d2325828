#pragma once
// What the verify batch found for each database, told from what the server sent. The batch prints a line of its
// own before each database ("Verifying the backups of database 'Sales'."), so every message up to the next such
// line is that database's: the backups of its chain, the server's refusals (of VERIFYONLY, a restore, CHECKDB),
// and the batch's own findings (no full backup, a broken chain, a scratch database in the way). The batch's first
// line gives the server's clock, against which the history's times are measured; its last says it ran to its end.

#include "cli/database_tally.h"
#include "cli/record.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

namespace cli {

struct VerifyResult {
  DatabaseResult result;               // name, outcome, errors, start, end; reason for a refused restore test
  QString reason;                      // the batch's own finding, where it gave one
  std::vector<VerifiedFile> verified;  // the chain's backups, in the order the batch took them
};

class VerifyRuns {
 public:
  VerifyRuns(const QStringList& names, const QDateTime& sent);

  // The next message, arrived at the time given; the result of the database it ends, if it begins the next one.
  std::vector<VerifyResult> take(const dataaccess::ServerMessage& message, const QDateTime& at);
  // The end of the batch (cut short or not): the last database's result, and those of the names the batch did not
  // come to: not found when it ran to its end, not run when it did not.
  std::vector<VerifyResult> finish(const QDateTime& at);

  // Whether the batch's last line came.
  bool ended() const { return ended_; }
  qsizetype distinctNames() const { return order_.size(); }

 private:
  struct Run {
    QString name;  // case-folded
    std::vector<dataaccess::ServerMessage> errors;
    QString finding;
    Outcome findingOutcome = Outcome::Done;
    std::vector<VerifiedFile> verified;
    QDateTime start;
    QDateTime end;
  };

  void close(std::vector<VerifyResult>& settled);
  std::optional<VerifiedFile> fileOf(const QString& line) const;

  QStringList order_;             // the folded names in the order given, each once
  QHash<QString, QString> given_;  // the folded name → the name as the user gave it
  QHash<QString, bool> seen_;
  std::optional<Run> run_;
  qint64 clockOffsetMs_ = 0;  // the server's clock less ours
  bool ended_ = false;
  QDateTime lastEnd_;
};

}  // namespace cli
