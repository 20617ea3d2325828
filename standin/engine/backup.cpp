// BACKUP DATABASE / LOG: SQL Server's refusals, a real file under the disk tree, the history in msdb and the log
// chain.

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "disk.h"
#include "session.h"
#include "text.h"

namespace standin {

namespace {

constexpr const char* kBackupMagic = "STANDIN-BACKUP ";

// How many backup sets a file holds already.
int backupSetsIn(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  int n = 0;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(kBackupMagic, 0) == 0) n++;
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
  return message(messages::backupSucceeded, {what, pages, seconds, rate});
}

}  // namespace

void SessionImpl::backup(const BackupS& s, Frame& frame) {
  const std::string statement = s.log ? "BACKUP LOG" : "BACKUP DATABASE";
  auto refuse = [&](const Message& cause) {
    send(frame, cause);
    fail(frame, message(messages::backupTerminated, {statement}));
  };
  bool differential = s.options.count("DIFFERENTIAL") > 0;
  bool copyOnly = s.options.count("COPY_ONLY") > 0;
  bool init = s.options.count("INIT") > 0 || s.options.count("FORMAT") > 0;
  if (s.log && differential) fail(frame, message(messages::backupOptionsNotSupported, {"differential"}));
  if (s.disks.size() != 1)
    refuse(message(messages::notSupported, {"striped backups"}));
  Datum nameValue = eval(*s.database, frame, nullptr);
  Datum deviceValue = eval(*s.disks[0], frame, nullptr);
  std::string name = nameValue.isNull() ? std::string() : convert(nameValue, nvarcharType(128), codePage_).str();
  std::string device = deviceValue.isNull() ? std::string() : convert(deviceValue, nvarcharType(0), codePage_).str();
  int stats = 0;
  if (auto it = s.options.find("STATS"); it != s.options.end())
    stats = it->second ? static_cast<int>(convert(eval(*it->second, frame, nullptr), intType(), codePage_).integer()) : 10;

  applyDelay("backup", frame);
  auto started = std::chrono::steady_clock::now();
  auto guard = server_.lock();
  Catalog& c = server_.catalog();
  Database* db = c.find(name);
  if (!db) refuse(message(messages::databaseMissing, {name}));
  if (db->id == 2) refuse(message(messages::backupOfTempdb));
  if (!hasDatabaseRole(*db, "db_backupoperator"))
    refuse(message(messages::permissionDenied, {statement, db->name}));
  if (db->offline) refuse(message(messages::databaseOffline, {db->name}));
  if (s.log) {
    if (db->id == 1) refuse(message(messages::masterLogBackup));
    if (db->recovery == Recovery::Simple)
      refuse(message(messages::logBackupInSimple, {"BACKUP LOG"}));
    if (!db->logChain) refuse(message(messages::noDatabaseBackup));
  } else if (differential) {
    if (db->id == 1)
      refuse(message(messages::masterDifferential));
    if (!db->fullBase)
      refuse(message(messages::noDifferentialBase, {db->name}));
  }
  if (device.empty()) refuse(message(messages::emptyDeviceName));

  int position = 1;
  bool nul = text::equal(device, "NUL");
  if (!nul) {
    DiskPath target = checkWritable(server_.disksRoot(), device);
    if (target.error != DiskError::None)
      refuse(message(messages::deviceNotOpened, {device, osErrorText(target.error)}));
    if (!init) position = backupSetsIn(target.local) + 1;
    char kind = s.log ? 'L' : differential ? 'I' : 'D';
    nlohmann::json header{{"server", c.serverName},
                          {"database", db->name},
                          {"kind", std::string(1, kind)},
                          {"time", formatDateTime(server_.now(), 121)},
                          {"firstLsn", db->lsn},
                          {"lastLsn", db->lsn + 1},
                          {"position", position}};
    nlohmann::json content = toJson(c)["databases"][static_cast<size_t>(db - c.databases.data())];
    std::ofstream out(target.local, init ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app);
    out << kBackupMagic << header.dump() << "\n" << content.dump() << "\n";
    out.flush();
    if (!out) refuse(message(messages::deviceNotOpened, {device, osErrorText(DiskError::AccessDenied)}));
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

  BackupRecord record;
  for (const auto& b : c.backups) record.id = std::max(record.id, b.id);
  record.id++;
  record.database = db->name;
  record.type = s.log ? 'L' : differential ? 'I' : 'D';
  record.start = server_.now();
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
  record.finish = server_.now();
  c.backups.push_back(record);
  server_.save();
  guard.unlock();

  if (stats > 0)
    for (int p = stats; p <= 100; p += stats) send(frame, message(messages::percentProcessed, {p}));
  for (const auto& [fileName, pages] : processed)
    send(frame, message(messages::pagesProcessed, {pages, record.database, fileName, position}));
  int64_t millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  std::string what = s.log ? "BACKUP LOG" : differential ? "BACKUP DATABASE WITH DIFFERENTIAL" : "BACKUP DATABASE";
  send(frame, successMessage(what, total, millis));
  rowCount_ = 0;
}

}  // namespace standin
