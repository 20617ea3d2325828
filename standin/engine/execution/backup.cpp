#include "engine/execution/backup.h"

#include <chrono>
#include <fstream>

#include "engine/catalog/backup_file.h"
#include "engine/catalog/disk.h"
#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

Message transferSucceeded(const std::string& what, int64_t pages, int64_t millis) {
  if (millis < 1) millis = 1;
  double mb = static_cast<double>(pages) * 8192.0 / 1048576.0;
  char seconds[32], rate[32];
  std::snprintf(seconds, sizeof seconds, "%lld.%03lld", static_cast<long long>(millis / 1000),
                static_cast<long long>(millis % 1000));
  std::snprintf(rate, sizeof rate, "%.3f", mb / (static_cast<double>(millis) / 1000.0));
  return message(messages::BackupSucceeded, {what, pages, seconds, rate});
}

namespace {

// Why the database cannot be backed up in its state. OFFLINE and EMERGENCY are documented; for RESTORING and for
// a single-user database another session is in, SQL Server's answer is not established, and the stand-in gives
// the error that opening the database gives (927, 924).
std::optional<Message> stateRefusal(const Database& db, const StatementContext& c) {
  if (db.isSnapshot()) return message(messages::BackupOfSnapshot);
  if (db.state == DbState::Emergency) return message(messages::BackupInEmergency);
  return c.rights().openRefusal(db);
}

}  // namespace

std::vector<std::pair<std::string, int64_t>> pagesProcessed(const Database& db, BackupKind kind) {
  std::vector<std::pair<std::string, int64_t>> processed;
  for (const auto& f : db.files) {
    int64_t pages;
    if (kind == BackupKind::Log) {
      if (f.type != FileType::Log) continue;
      pages = std::max<int64_t>(f.used, 1);
    } else if (f.type == FileType::Rows) {
      pages = kind == BackupKind::Differential ? std::max<int64_t>(f.used / 8, 8) : std::max<int64_t>(f.used, 8);
    } else {
      pages = 2;
    }
    processed.push_back({f.name, pages});
  }
  return processed;
}

std::optional<std::string> readBackupDevice(const std::filesystem::path& local) {
  std::ifstream in(local, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void backup(const BackupS& s, const StatementContext& c) {
  const std::string statement = s.log ? "BACKUP LOG" : "BACKUP DATABASE";
  auto refuse = [&](const Message& cause) { raise(cause, message(messages::BackupTerminated, {statement})); };
  bool differential = s.options.count("DIFFERENTIAL") > 0;
  bool copyOnly = s.options.count("COPY_ONLY") > 0;
  bool init = s.options.count("INIT") > 0 || s.options.count("FORMAT") > 0;
  if (s.log && differential) raise(message(messages::BackupOptionsNotSupported, {"differential"}));
  if (s.disks.size() != 1)
    refuse(message(messages::NotSupported, {"striped backups"}));
  const std::string name = c.text(*s.database, 128);
  const std::string device = c.text(*s.disks[0], 0);
  int stats = 0;
  if (auto it = s.options.find("STATS"); it != s.options.end())
    stats = it->second ? static_cast<int>(convert(c.eval(*it->second), intType(), c.codePage()).integer()) : 10;

  c.delay("backup");
  auto started = std::chrono::steady_clock::now();
  auto guard = c.instance.lock();
  Catalog& catalog = c.instance.catalog();
  Database* db = catalog.find(name);
  if (!db) refuse(message(messages::DatabaseMissing, {name}));
  if (db->id == 2) refuse(message(messages::BackupOfTempdb));
  if (!c.rights().hasDatabaseRole(*db, "db_backupoperator"))
    refuse(message(messages::PermissionDenied, {statement, db->name}));
  if (auto refusal = stateRefusal(*db, c)) refuse(*refusal);
  if (s.log) {
    if (db->id == 1) refuse(message(messages::MasterLogBackup));
    if (db->recovery == Recovery::Simple)
      refuse(message(messages::LogBackupInSimple, {"BACKUP LOG"}));
    if (!db->logChain) refuse(message(messages::NoDatabaseBackup));
  } else if (differential) {
    if (db->id == 1)
      refuse(message(messages::MasterDifferential));
    if (!db->fullBase)
      refuse(message(messages::NoDifferentialBase, {db->name}));
  }
  if (device.empty()) refuse(message(messages::EmptyDeviceName));
  // The server measures the name before it asks the system for the file, so a name the system would take as well
  // is refused all the same.
  constexpr size_t longestDeviceName = 259;
  if (text::length(device) > longestDeviceName)
    refuse(message(messages::DeviceNameTooLong, {longestDeviceName}));
  // A read-only database cannot record that its log was backed up: the backup goes on and leaves it as it was.
  const bool leavesDatabase = s.log && db->isUnwritable();

  const BackupKind kind = s.log ? BackupKind::Log : differential ? BackupKind::Differential : BackupKind::Full;
  const auto processed = pagesProcessed(*db, kind);
  int64_t total = 0;
  for (const auto& file : processed) total += file.second;

  // The log positions: a data backup takes a checkpoint where the log stands; a log backup covers the log from
  // where the chain's last one ended.
  BackupSet set;
  set.kind = kind;
  set.server = catalog.serverName;
  set.login = c.session.login;
  set.start = c.instance.now();
  set.firstLsn = s.log ? db->logChainLsn : db->lsn;
  set.checkpointLsn = db->lsn;
  set.lastLsn = leavesDatabase ? db->lsn : db->lsn + 1;
  set.databaseBackupLsn = db->differentialBaseLsn;
  set.copyOnly = copyOnly;
  set.pages = total;
  set.database = *db;
  set.finish = c.instance.now();

  int position = 1;
  bool nul = text::equal(device, "NUL");
  if (!nul) {
    DiskPath target = checkWritable(c.instance.disksRoot(), device);
    if (target.error != DiskError::None)
      refuse(message(messages::DeviceNotOpened, {device, osErrorText(target.error)}));
    if (!init && std::filesystem::exists(target.local)) {
      // Not established what SQL Server answers when it is to append to a file that is no media of its own; 3241
      // is its refusal of such a file.
      std::optional<std::string> bytes = readBackupDevice(target.local);
      auto sets = bytes ? decodeBackupFile(*bytes) : std::nullopt;
      if (!sets) refuse(message(messages::MediaFamilyMalformed, {device}));
      position = static_cast<int>(sets->size()) + 1;
    }
    set.position = position;
    std::ofstream out(target.local, init ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app);
    out << encodeBackupSet(set);
    out.flush();
    if (!out) refuse(message(messages::DeviceNotOpened, {device, osErrorText(DiskError::AccessDenied)}));
  }

  const Database before = *db;
  BackupRecord record;
  record.database = db->name;
  record.type = s.log ? 'L' : differential ? 'I' : 'D';
  record.start = set.start;
  record.firstLsn = set.firstLsn;
  record.lastLsn = set.lastLsn;
  record.copyOnly = copyOnly;
  record.device = device;
  record.recovery = recoveryName(db->recovery);
  if (!leavesDatabase) {
    db->lsn = set.lastLsn;
    if (s.log) {
      if (!copyOnly) {
        truncateInactiveLog(*db);
        db->logChainLsn = set.lastLsn;
      }
    } else if (!copyOnly) {
      if (!differential) {
        db->fullBase = true;
        db->differentialBaseLsn = set.checkpointLsn;
      }
      if (db->recovery != Recovery::Simple && !db->logChain) {
        db->logChain = true;
        db->logChainLsn = set.firstLsn;
      }
    }
  }
  record.finish = c.instance.now();
  c.instance.store().recordBackup(before, *db, record);
  guard.unlock();

  if (s.log && leavesDatabase) c.send(message(messages::LogBackupOfReadOnly));
  if (stats > 0)
    for (int p = stats; p <= 100; p += stats) c.send(message(messages::PercentProcessed, {p}));
  for (const auto& [fileName, pages] : processed)
    c.send(message(messages::PagesProcessed, {pages, record.database, fileName, position}));
  int64_t millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  c.send(transferSucceeded(backupStatementName(set.kind), total, millis));
  c.session.values.rowCount = 0;
}

}  // namespace standin
