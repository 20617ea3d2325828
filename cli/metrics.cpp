#include "cli/metrics.h"

#include <QDateTime>

#include <map>
#include <span>
#include <optional>
#include <tuple>

namespace cli {
namespace {

const QString LastRun = QStringLiteral("quorvel_database_last_run_timestamp_seconds");
const QString LastSuccess = QStringLiteral("quorvel_database_last_success_timestamp_seconds");
const QString DatabaseOutcome = QStringLiteral("quorvel_database_outcome");
const QString RunDuration = QStringLiteral("quorvel_run_duration_seconds");
const QString Servers = QStringLiteral("quorvel_servers");

const Outcome DatabaseOutcomes[] = {Outcome::Done, Outcome::Refused, Outcome::NotFound, Outcome::NotRun};
// A verify tells two more.
const Outcome VerifyOutcomes[] = {Outcome::Done,     Outcome::Refused,  Outcome::NotFound,
                                  Outcome::NotRun,   Outcome::NoBackup, Outcome::ChainBroken};

// The labels that tell one database's samples from another's, in the order written.
struct DatabaseKey {
  QString server;
  QString database;
  QString action;
  QString kind;  // empty but for a backup
  bool operator<(const DatabaseKey& other) const {
    return std::tie(server, database, action, kind) < std::tie(other.server, other.database, other.action, other.kind);
  }
};

DatabaseKey keyOf(const Record& record) {
  return {record.server, *record.database, actionName(record.action),
          record.action == Action::Backup ? kindName(record.kind) : QString()};
}

std::optional<DatabaseKey> keyOf(const Sample& sample) {
  std::map<QString, QString> labels(sample.labels.begin(), sample.labels.end());
  if (!labels.contains(QStringLiteral("server")) || !labels.contains(QStringLiteral("database"))) return std::nullopt;
  return DatabaseKey{labels[QStringLiteral("server")], labels[QStringLiteral("database")],
                     labels[QStringLiteral("action")], labels[QStringLiteral("kind")]};
}

QString labelText(const std::vector<std::pair<QString, QString>>& labels) {
  QStringList parts;
  for (const auto& [name, value] : labels) parts << name + QStringLiteral("=\"") + escapeLabelValue(value) + u'"';
  return parts.isEmpty() ? QString() : u'{' + parts.join(u',') + u'}';
}

QString labelText(const DatabaseKey& key, const std::vector<std::pair<QString, QString>>& more = {}) {
  std::vector<std::pair<QString, QString>> labels{{QStringLiteral("server"), key.server},
                                                  {QStringLiteral("database"), key.database},
                                                  {QStringLiteral("action"), key.action},
                                                  {QStringLiteral("kind"), key.kind}};
  labels.insert(labels.end(), more.begin(), more.end());
  return labelText(labels);
}

QString unixTime(const QDateTime& time) { return QString::number(double(time.toMSecsSinceEpoch()) / 1000, 'f', 3); }

QString family(const QString& name, const QString& help, const QStringList& samples) {
  QString text = QStringLiteral("# HELP %1 %2\n# TYPE %1 gauge\n").arg(name, help);
  for (const QString& sample : samples) text += sample + u'\n';
  return text;
}

// The last success of each database the earlier file holds (the value as written there).
std::map<DatabaseKey, QString> earlierSuccesses(const QString& earlier) {
  std::map<DatabaseKey, QString> successes;
  for (const Sample& sample : readSamples(earlier)) {
    if (sample.name != LastSuccess) continue;
    if (const auto key = keyOf(sample)) successes[*key] = sample.value;
  }
  return successes;
}

// Reads a label value from its opening quote; the position after its closing quote, none when it does not close.
std::optional<qsizetype> readLabelValue(const QString& line, qsizetype at, QString& value) {
  for (++at; at < line.size(); ++at) {
    const QChar c = line[at];
    if (c == u'"') return at + 1;
    if (c != u'\\') {
      value += c;
      continue;
    }
    if (++at == line.size()) return std::nullopt;
    value += line[at] == u'n' ? QChar(u'\n') : line[at];
  }
  return std::nullopt;
}

std::optional<Sample> readSample(const QString& line) {
  Sample sample;
  qsizetype at = 0;
  while (at < line.size() && line[at] != u'{' && line[at] != u' ') ++at;
  sample.name = line.left(at);
  if (sample.name.isEmpty()) return std::nullopt;
  if (at < line.size() && line[at] == u'{') {
    ++at;
    while (at < line.size() && line[at] != u'}') {
      const qsizetype equals = line.indexOf(u'=', at);
      if (equals < 0 || equals + 1 >= line.size() || line[equals + 1] != u'"') return std::nullopt;
      QString value;
      const auto after = readLabelValue(line, equals + 1, value);
      if (!after) return std::nullopt;
      sample.labels.emplace_back(line.mid(at, equals - at).trimmed(), value);
      at = *after;
      if (at < line.size() && line[at] == u',') ++at;
    }
    if (at >= line.size()) return std::nullopt;
    ++at;
  }
  const QStringList rest = line.mid(at).split(u' ', Qt::SkipEmptyParts);
  if (rest.isEmpty()) return std::nullopt;
  sample.value = rest.first();
  return sample;
}

const QString Verified = QStringLiteral("quorvel_backup_verified_timestamp_seconds");
const QString VerifiedAge = QStringLiteral("quorvel_verified_backup_age_seconds");

// The families of the verify: when the newest backup of each kind of each database's chain was last proven (kept
// from the earlier file while it is not proven again), and how old the chain's newest backup was when it was.
QString verifiedText(const std::map<DatabaseKey, const Record*>& databases, const QString& earlier) {
  std::map<std::tuple<QString, QString, QString>, QString> verified;
  for (const Sample& sample : readSamples(earlier)) {
    if (sample.name != Verified) continue;
    std::map<QString, QString> labels(sample.labels.begin(), sample.labels.end());
    verified[{labels[QStringLiteral("server")], labels[QStringLiteral("database")], labels[QStringLiteral("kind")]}] =
        sample.value;
  }
  QStringList ages;
  bool any = !verified.empty();
  for (const auto& [key, record] : databases) {
    if (record->action != Action::Verify) continue;
    any = true;
    if (record->outcome != Outcome::Done || record->verified.empty()) continue;
    for (const VerifiedFile& file : record->verified)
      verified[{key.server, key.database, kindName(file.kind)}] = unixTime(record->end);
    const double age = double(record->verified.back().finish.msecsTo(record->end)) / 1000;
    ages << VerifiedAge +
                labelText({{QStringLiteral("server"), key.server}, {QStringLiteral("database"), key.database}}) +
                u' ' + QString::number(std::max(0.0, age), 'f', 3);
  }
  if (!any) return {};
  QStringList samples;
  for (const auto& [key, value] : verified)
    samples << Verified +
                   labelText({{QStringLiteral("server"), std::get<0>(key)},
                              {QStringLiteral("database"), std::get<1>(key)},
                              {QStringLiteral("kind"), std::get<2>(key)}}) +
                   u' ' + value;
  return family(Verified,
                QStringLiteral("When the newest backup of this kind in the database's chain was last verified (Unix "
                               "time); kept from earlier runs while it is not."),
                samples) +
         family(VerifiedAge,
                QStringLiteral("How old the newest backup of the database's verified chain was when it was verified, "
                               "in seconds."),
                ages);
}

}  // namespace

QString escapeLabelValue(const QString& value) {
  QString escaped;
  for (const QChar c : value) {
    if (c == u'\\') {
      escaped += QStringLiteral("\\\\");
    } else if (c == u'"') {
      escaped += QStringLiteral("\\\"");
    } else if (c == u'\n') {
      escaped += QStringLiteral("\\n");
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::vector<Sample> readSamples(const QString& text) {
  std::vector<Sample> samples;
  for (const QString& line : text.split(u'\n')) {
    if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
    if (auto sample = readSample(line)) samples.push_back(std::move(*sample));
  }
  return samples;
}

QString metricsText(const MetricsRun& run, const QString& earlier) {
  // One record for each database: the same one twice (a name given twice) counts once, the later.
  std::map<DatabaseKey, const Record*> databases;
  for (const Record& record : run.records)
    if (record.database) databases[keyOf(record)] = &record;

  std::map<DatabaseKey, QString> successes = earlierSuccesses(earlier);
  QStringList lastRun, outcomes;
  for (const auto& [key, record] : databases) {
    lastRun << LastRun + labelText(key) + u' ' + unixTime(record->end);
    if (record->outcome == Outcome::Done) successes[key] = unixTime(record->end);
    const auto& possible = record->action == Action::Verify ? std::span<const Outcome>(VerifyOutcomes)
                                                            : std::span<const Outcome>(DatabaseOutcomes);
    for (const Outcome outcome : possible)
      outcomes << DatabaseOutcome + labelText(key, {{QStringLiteral("outcome"), outcomeName(outcome)}}) +
                      (record->outcome == outcome ? QStringLiteral(" 1") : QStringLiteral(" 0"));
  }
  QStringList lastSuccess;
  for (const auto& [key, value] : successes) lastSuccess << LastSuccess + labelText(key) + u' ' + value;

  const auto servers = [&](const char* outcome, int count) {
    return Servers + labelText({{QStringLiteral("outcome"), QString::fromLatin1(outcome)}}) + u' ' +
           QString::number(count);
  };
  return family(LastRun, QStringLiteral("When the database was last worked on (Unix time), whatever came of it."),
                lastRun) +
         family(LastSuccess,
                QStringLiteral("When the database was last done (Unix time); kept from earlier runs while it is not."),
                lastSuccess) +
         family(DatabaseOutcome,
                QStringLiteral("How the database's last run ended: 1 for its outcome, 0 for the others."), outcomes) +
         family(RunDuration, QStringLiteral("How long the last run took, in seconds."),
                {RunDuration + u' ' + QString::number(run.durationSeconds, 'f', 3)}) +
         family(Servers,
                QStringLiteral("The servers of the last run by outcome: every database done, some refused or not "
                               "done, not reached, the login refused."),
                {servers("done", run.servers.done), servers("incomplete", run.servers.incomplete),
                 servers("unreachable", run.servers.unreachable),
                 servers("login-refused", run.servers.loginRefused)}) +
         verifiedText(databases, earlier);
}

}  // namespace cli
