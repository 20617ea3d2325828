#include "engine/execution/backup.h"

#include <chrono>
#include <fstream>

#include "engine/catalog/backup_file.h"
#include "engine/catalog/disk.h"
#include "engine/core/availability_messages.h"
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
  return c.rights().stateRefusal(db);
}

// A secondary replica backs up what does not touch the database's own backup history: a COPY_ONLY full backup
// and a log backup that is not COPY_ONLY (which carries the group's one log chain on); a plain full backup and a
// differential it refuses.
bool refusedOnSecondary(BackupKind kind, bool copyOnly) {
  return kind == BackupKind::Log ? copyOnly : kind == BackupKind::Differential || !copyOnly;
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

namespace {

// What the statement asks for, read before the server looks at the database.
struct BackupRequest {
  std::string statement;  // "BACKUP DATABASE" or "BACKUP LOG", as the messages name it
  BackupKind kind = BackupKind::Full;
  bool copyOnly = false;
  bool checksum = false;  // WITH CHECKSUM: the set carries a checksum that RESTORE checks
  bool init = false;  // WITH INIT or FORMAT: the device is written afresh rather than appended to
  int stats = 0;      // WITH STATS: every how many percent to report; 0: none
  std::string database;
  std::string device;
};

// The server measures a device's name before it asks the system for the file, so a name the system would take as
// well is refused all the same.
constexpr size_t LongestDeviceName = 259;

// A refusal of the backup: its cause, then SQL Server's "BACKUP … is terminating abnormally."
[[noreturn]] void refuse(const BackupRequest& request, const Message& cause) {
  raise(cause, message(messages::BackupTerminated, {request.statement}));
}

BackupRequest readRequest(const BackupS& s, const StatementContext& c) {
  BackupRequest request;
  request.statement = s.log ? "BACKUP LOG" : "BACKUP DATABASE";
  const bool differential = s.options.count("DIFFERENTIAL") > 0;
  if (s.log && differential) raise(message(messages::BackupOptionsNotSupported, {"differential"}));
  request.kind = s.log ? BackupKind::Log : differential ? BackupKind::Differential : BackupKind::Full;
  request.copyOnly = s.options.count("COPY_ONLY") > 0;
  request.checksum = s.options.count("CHECKSUM") > 0;
  request.init = s.options.count("INIT") > 0 || s.options.count("FORMAT") > 0;
  if (s.disks.size() != 1) refuse(request, message(messages::NotSupported, {"striped backups"}));
  request.database = c.text(*s.database, 128);
  request.device = c.text(*s.disks[0], 0);
  if (auto it = s.options.find("STATS"); it != s.options.end())
    request.stats = it->second ? static_cast<int>(convert(c.eval(*it->second), intType(), c.codePage()).integer()) : 10;
  return request;
}

// SQL Server's refusals of a database it has, in the order it makes them: the database itself, the login's
// rights, its state, what the kind of backup needs of it, and last the device's name.
void checkRefusals(const BackupRequest& request, const Database& db, const StatementContext& c) {
  if (db.id == 2) refuse(request, message(messages::BackupOfTempdb));
  if (!c.rights().hasDatabaseRole(db, "db_backupoperator"))
    refuse(request, message(messages::PermissionDenied, {request.statement, db.name}));
  if (auto refusal = stateRefusal(db, c)) refuse(request, *refusal);
  if (membershipOf(c.instance.catalog().availabilityGroups, db.name).secondary() &&
      refusedOnSecondary(request.kind, request.copyOnly))
    refuse(request, message(messages::BackupOnSecondary));
  if (request.kind == BackupKind::Log) {
    if (db.id == 1) refuse(request, message(messages::MasterLogBackup));
    if (db.recovery == Recovery::Simple) refuse(request, message(messages::LogBackupInSimple, {"BACKUP LOG"}));
    if (!db.logChain) refuse(request, message(messages::NoDatabaseBackup));
  } else if (request.kind == BackupKind::Differential) {
    if (db.id == 1) refuse(request, message(messages::MasterDifferential));
    if (!db.fullBase) refuse(request, message(messages::NoDifferentialBase, {db.name}));
  }
  // WITH CHECKSUM checks each page as it reads it; without, a damaged page goes into the backup as it is.
  if (request.checksum && !db.damagedPages.empty())
    refuse(request, message(messages::BackupPageError,
                            {db.name, 1, db.damagedPages.front(), db.files.front().physicalName}));
  if (request.device.empty()) refuse(request, message(messages::EmptyDeviceName));
  if (text::length(request.device) > LongestDeviceName)
    refuse(request, message(messages::DeviceNameTooLong, {LongestDeviceName}));
}

// The set as the device will hold it, with its log positions: a data backup takes a checkpoint where the log
// stands; a log backup covers the log from where the chain's last one ended. leavesDatabase: the backup cannot
// record itself in the database, whose log then stays where it is.
BackupSet newSet(const BackupRequest& request, const Database& db,
                 const std::vector<std::pair<std::string, int64_t>>& processed, bool leavesDatabase,
                 const StatementContext& c) {
  BackupSet set;
  set.kind = request.kind;
  set.server = c.instance.catalog().serverName;
  set.login = c.session.login;
  set.start = c.instance.now();
  set.firstLsn = request.kind == BackupKind::Log ? db.logChainLsn : db.lsn;
  set.checkpointLsn = db.lsn;
  set.lastLsn = leavesDatabase ? db.lsn : db.lsn + 1;
  set.databaseBackupLsn = db.differentialBaseLsn;
  set.copyOnly = request.copyOnly;
  set.checksums = request.checksum;
  for (const auto& file : processed) set.pages += file.second;
  set.database = db;
  set.finish = c.instance.now();
  return set;
}

// Writes the set to its device, after the sets there unless WITH INIT, and gives its place in the file; the NUL
// device takes the set and keeps nothing.
int writeToDevice(const BackupRequest& request, BackupSet& set, const StatementContext& c) {
  if (text::equal(request.device, "NUL")) return set.position;
  DiskPath target = checkWritable(c.instance.disksRoot(), request.device);
  if (target.error != DiskError::None)
    refuse(request, message(messages::DeviceNotOpened, {request.device, osErrorText(target.error)}));
  if (!request.init && std::filesystem::exists(target.local)) {
    // Not established what SQL Server answers when it is to append to a file that is no media of its own; 3241
    // is its refusal of such a file.
    std::optional<std::string> bytes = readBackupDevice(target.local);
    auto sets = bytes ? decodeBackupFile(*bytes) : std::nullopt;
    if (!sets) refuse(request, message(messages::MediaFamilyMalformed, {request.device}));
    set.position = static_cast<int>(sets->size()) + 1;
  }
  std::ofstream out(target.local, request.init ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app);
  out << encodeBackupSet(set);
  out.flush();
  if (!out) refuse(request, message(messages::DeviceNotOpened, {request.device, osErrorText(DiskError::AccessDenied)}));
  return set.position;
}

// What the backup leaves in its database: the log position moved on; a log backup truncates the log (unless the
// group's secondaries hold it) and carries the chain on, a full one becomes the base of later differentials, and
// the first data backup of a database in FULL or BULK_LOGGED starts its log chain. COPY_ONLY leaves all but the
// position as it was.
void recordInDatabase(Database& db, const BackupSet& set, bool logHeldForSecondaries) {
  db.lsn = set.lastLsn;
  if (set.copyOnly) return;
  if (set.kind == BackupKind::Log) {
    if (!logHeldForSecondaries) truncateInactiveLog(db);
    db.logChainLsn = set.lastLsn;
    return;
  }
  if (set.kind == BackupKind::Full) {
    db.fullBase = true;
    db.differentialBaseLsn = set.checkpointLsn;
  }
  if (db.recovery != Recovery::Simple && !db.logChain) {
    db.logChain = true;
    db.logChainLsn = set.firstLsn;
  }
}

// msdb's row of the backup; finish is set when it is written.
BackupRecord historyRecord(const Database& db, const BackupSet& set, const std::string& device) {
  BackupRecord record;
  record.database = db.name;
  record.type = historyType(set.kind);
  record.start = set.start;
  record.firstLsn = set.firstLsn;
  record.lastLsn = set.lastLsn;
  record.copyOnly = set.copyOnly;
  record.device = device;
  record.recovery = recoveryName(db.recovery);
  record.position = set.position;
  record.checkpointLsn = set.checkpointLsn;
  record.databaseBackupLsn = set.databaseBackupLsn;
  record.hasChecksums = set.checksums;
  record.pages = set.pages;
  record.files = set.database.files;
  return record;
}

// What the client reads of a backup made: the warning of a read-only database's log backup, WITH STATS'
// percentages, the pages of each file, and 3014 with the time since started.
void reportBackup(const BackupRequest& request, const BackupSet& set,
                  const std::vector<std::pair<std::string, int64_t>>& processed, bool leavesDatabase,
                  std::chrono::steady_clock::time_point started, const StatementContext& c) {
  if (leavesDatabase) c.send(message(messages::LogBackupOfReadOnly));
  if (request.stats > 0)
    for (int p = request.stats; p <= 100; p += request.stats) c.send(message(messages::PercentProcessed, {p}));
  for (const auto& [fileName, pages] : processed)
    c.send(message(messages::PagesProcessed, {pages, set.database.name, fileName, set.position}));
  int64_t millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  c.send(transferSucceeded(backupStatementName(set.kind), set.pages, millis));
}

}  // namespace

void backup(const BackupS& statement, const StatementContext& context) {
  const BackupRequest request = readRequest(statement, context);
  context.delay("backup");
  const auto started = std::chrono::steady_clock::now();
  auto guard = context.instance.lock();
  Database* db = context.instance.catalog().find(request.database);
  if (!db) refuse(request, message(messages::DatabaseMissing, {request.database}));
  checkRefusals(request, *db, context);
  // A read-only database cannot record that its log was backed up: the backup goes on and leaves it as it was.
  const bool leavesDatabase = request.kind == BackupKind::Log && db->isUnwritable();
  const auto processed = pagesProcessed(*db, request.kind);
  BackupSet set = newSet(request, *db, processed, leavesDatabase, context);
  writeToDevice(request, set, context);
  const Database before = *db;
  if (!leavesDatabase)
    recordInDatabase(*db, set,
                     membershipOf(context.instance.catalog().availabilityGroups, db->name).logHeldForSecondaries());
  BackupRecord record = historyRecord(*db, set, request.device);
  record.finish = context.instance.now();
  context.instance.store().recordBackup(before, *db, record);
  guard.unlock();
  reportBackup(request, set, processed, leavesDatabase, started, context);
  context.session.values.rowCount = 0;
}

}  // namespace standin
