#include "engine/execution/backup.h"

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/catalog/disk.h"
#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

constexpr const char* backupMagic = "STANDIN-BACKUP ";

// How many backup sets a file holds already.
int backupSetsIn(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  int n = 0;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(backupMagic, 0) == 0) n++;
  return n;
}

// SQL Server's 3014: what was backed up, the pages, the seconds with three decimals and the rate.
Message successMessage(const std::string& what, int64_t pages, int64_t millis) {
  if (millis < 1) millis = 1;
  double mb = static_cast<double>(pages) * 8192.0 / 1048576.0;
  char seconds[32], rate[32];
  std::snprintf(seconds, sizeof seconds, "%lld.%03lld", static_cast<long long>(millis / 1000),
                static_cast<long long>(millis % 1000));
  std::snprintf(rate, sizeof rate, "%.3f", mb / (static_cast<double>(millis) / 1000.0));
  return message(messages::BackupSucceeded, {what, pages, seconds, rate});
}

}  // namespace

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
  if (db->offline) refuse(message(messages::DatabaseOffline, {db->name}));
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

  int position = 1;
  bool nul = text::equal(device, "NUL");
  if (!nul) {
    DiskPath target = checkWritable(c.instance.disksRoot(), device);
    if (target.error != DiskError::None)
      refuse(message(messages::DeviceNotOpened, {device, osErrorText(target.error)}));
    if (!init) position = backupSetsIn(target.local) + 1;
    char kind = s.log ? 'L' : differential ? 'I' : 'D';
    nlohmann::json header{{"server", catalog.serverName},
                          {"database", db->name},
                          {"kind", std::string(1, kind)},
                          {"time", formatDateTime(c.instance.now(), 121)},
                          {"firstLsn", db->lsn},
                          {"lastLsn", db->lsn + 1},
                          {"position", position}};
    nlohmann::json content = toJson(*db);
    std::ofstream out(target.local, init ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app);
    out << backupMagic << header.dump() << "\n" << content.dump() << "\n";
    out.flush();
    if (!out) refuse(message(messages::DeviceNotOpened, {device, osErrorText(DiskError::AccessDenied)}));
  }

  // The pages each file contributes: a full backup reads the used data pages, a differential the changed ones
  // (an eighth here), a log backup the active log.
  std::vector<std::pair<std::string, int64_t>> processed;
  int64_t total = 0;
  for (const auto& f : db->files) {
    int64_t pages;
    if (s.log) {
      if (f.type != FileType::Log) continue;
      pages = std::max<int64_t>(f.used, 1);
    } else if (f.type == FileType::Rows) {
      pages = differential ? std::max<int64_t>(f.used / 8, 8) : std::max<int64_t>(f.used, 8);
    } else {
      pages = 2;
    }
    processed.push_back({f.name, pages});
    total += pages;
  }

  const Database before = *db;
  BackupRecord record;
  record.database = db->name;
  record.type = s.log ? 'L' : differential ? 'I' : 'D';
  record.start = c.instance.now();
  record.firstLsn = db->lsn;
  db->lsn += 1;
  record.lastLsn = db->lsn;
  record.copyOnly = copyOnly;
  record.device = device;
  record.recovery = recoveryName(db->recovery);
  if (s.log) {
    if (!copyOnly) truncateInactiveLog(*db);
  } else if (!copyOnly) {
    if (!differential) db->fullBase = true;
    if (db->recovery != Recovery::Simple) db->logChain = true;
  }
  record.finish = c.instance.now();
  c.instance.store().recordBackup(before, *db, record);
  guard.unlock();

  if (stats > 0)
    for (int p = stats; p <= 100; p += stats) c.send(message(messages::PercentProcessed, {p}));
  for (const auto& [fileName, pages] : processed)
    c.send(message(messages::PagesProcessed, {pages, record.database, fileName, position}));
  int64_t millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  std::string what = s.log ? "BACKUP LOG" : differential ? "BACKUP DATABASE WITH DIFFERENTIAL" : "BACKUP DATABASE";
  c.send(successMessage(what, total, millis));
  c.session.values.rowCount = 0;
}

}  // namespace standin
