#include "engine/execution/restore.h"

#include <chrono>
#include <fstream>
#include <map>

#include "engine/catalog/backup_file.h"
#include "engine/catalog/disk.h"
#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"
#include "engine/execution/backup.h"

namespace standin {

namespace {

// The statement as 3013 names it.
const char* statementName(RestoreKind kind) {
  switch (kind) {
    case RestoreKind::Database: return "RESTORE DATABASE";
    case RestoreKind::Log: return "RESTORE LOG";
    case RestoreKind::VerifyOnly: return "VERIFY DATABASE";
    case RestoreKind::HeaderOnly: return "RESTORE HEADERONLY";
    case RestoreKind::FileListOnly: return "RESTORE FILELIST";
    case RestoreKind::LabelOnly: return "RESTORE LABELONLY";
  }
  return "RESTORE DATABASE";
}

struct Refusal {
  const char* statement;
  // The causes in order, then 3013, which gives @@ERROR its number.
  [[noreturn]] void operator()(std::vector<Message> causes) const {
    causes.push_back(message(messages::BackupTerminated, {statement}));
    throw SqlError{causes, messages::BackupTerminated.number, Reach::Statement};
  }
  [[noreturn]] void operator()(const Message& cause) const { (*this)(std::vector<Message>{cause}); }
};

struct Device {
  std::string name;
  std::vector<BackupSet> sets;
};

Device readDevice(const RestoreS& s, const StatementContext& c, const Refusal& refuse) {
  if (s.disks.size() != 1) refuse(message(messages::NotSupported, {"striped backups"}));
  Device device{c.text(*s.disks[0], 0), {}};
  if (device.name.empty()) refuse(message(messages::EmptyDeviceName));
  DiskPath path = checkReadable(c.instance.disksRoot(), device.name);
  if (path.error != DiskError::None)
    refuse(message(messages::DeviceNotOpened, {device.name, osErrorText(path.error)}));
  std::optional<std::string> bytes = readBackupDevice(path.local);
  if (!bytes) refuse(message(messages::DeviceNotOpened, {device.name, osErrorText(DiskError::AccessDenied)}));
  auto sets = decodeBackupFile(*bytes);
  if (!sets) refuse(message(messages::MediaFamilyMalformed, {device.name}));
  device.sets = std::move(*sets);
  return device;
}

// WITH FILE = n, the first set without it.
const BackupSet& chosenSet(const RestoreS& s, const Device& device, const StatementContext& c,
                           const Refusal& refuse) {
  int64_t position = 1;
  if (s.file) {
    Datum n = convert(c.eval(*s.file), intType(), c.codePage());
    position = n.isNull() ? 0 : n.integer();
  }
  if (position < 1 || position > static_cast<int64_t>(device.sets.size()))
    refuse(message(messages::BackupSetMissing, {position, device.name}));
  return device.sets[static_cast<size_t>(position - 1)];
}

// What reading the set's data finds: a set whose bytes changed fails its backup checksum, where it has one; the
// stand-in, which cannot read a set whose digest fails, refuses one without as a media family it cannot process
// (3241), the closest of SQL Server's answers. WITH CHECKSUM asks for a checksum the set must have.
void checkReadable(const RestoreS& s, const Device& device, const BackupSet& set, const Refusal& refuse) {
  if (set.damaged) refuse(set.checksums ? message(messages::BackupSetDamaged)
                                        : message(messages::MediaFamilyMalformed, {device.name}));
  if (s.checksum && !set.checksums) refuse(message(messages::ChecksumNotInSet));
}

// A set's details are unreadable once its bytes changed; what only reads them is refused as the data would be.
void checkDescribable(const Device& device, const BackupSet& set, const Refusal& refuse) {
  if (set.damaged && set.database.name.empty()) refuse(message(messages::MediaFamilyMalformed, {device.name}));
}

// ---- RESTORE FILELISTONLY and LABELONLY

// The documented columns up to IsPresent, in their order; the LSNs numeric(25,0) and the GUIDs sent as bigint and
// text as HEADERONLY sends them.
void sendFileList(const BackupSet& set, const StatementContext& c) {
  const TypeSpec big{SqlType::BigInt, 0, false}, bit{SqlType::Bit, 0, false};
  c.frame.reply.columns({{"LogicalName", SqlType::NVarChar, 128},     {"PhysicalName", SqlType::NVarChar, 260},
                         {"Type", SqlType::NVarChar, 1},              {"FileGroupName", SqlType::NVarChar, 128},
                         {"Size", SqlType::BigInt, 0},                {"MaxSize", SqlType::BigInt, 0},
                         {"FileId", SqlType::BigInt, 0},              {"CreateLSN", SqlType::BigInt, 0},
                         {"DropLSN", SqlType::BigInt, 0},             {"UniqueId", SqlType::NVarChar, 36},
                         {"ReadOnlyLSN", SqlType::BigInt, 0},         {"ReadWriteLSN", SqlType::BigInt, 0},
                         {"BackupSizeInBytes", SqlType::BigInt, 0},   {"SourceBlockSize", SqlType::Int, 0},
                         {"FileGroupId", SqlType::Int, 0},            {"LogGroupGUID", SqlType::NVarChar, 36},
                         {"DifferentialBaseLSN", SqlType::BigInt, 0}, {"DifferentialBaseGUID", SqlType::NVarChar, 36},
                         {"IsReadOnly", SqlType::Bit, 0},             {"IsPresent", SqlType::Bit, 0}});
  const auto processed = pagesProcessed(set.database, set.kind);
  for (const auto& f : set.database.files) {
    const bool log = f.type == FileType::Log;
    int64_t backedUp = 0;
    for (const auto& [name, pages] : processed)
      if (name == f.name) backedUp = pages * 8192;
    const std::vector<Datum> values = {
        Datum{f.name, nvarcharType(128)}, Datum{f.physicalName, nvarcharType(260)},
        Datum{std::string(log ? "L" : "D"), nvarcharType(1)},
        log ? nullOf(nvarcharType(128)) : Datum{std::string("PRIMARY"), nvarcharType(128)},
        Datum{f.size * 8192, big}, Datum{log ? int64_t{2199023255552} : int64_t{35184372080640}, big},
        Datum{int64_t{f.fileId}, big}, Datum{int64_t{0}, big}, Datum{int64_t{0}, big},
        Datum{set.database.familyGuid, nvarcharType(36)}, Datum{int64_t{0}, big}, Datum{int64_t{0}, big},
        Datum{backedUp, big}, Datum{int64_t{512}, intType()}, Datum{int64_t{log ? 0 : 1}, intType()},
        nullOf(nvarcharType(36)), Datum{set.databaseBackupLsn, big}, Datum{set.database.familyGuid, nvarcharType(36)},
        Datum{int64_t{0}, bit}, Datum{int64_t{1}, bit}};
    std::vector<Value> row;
    for (const auto& v : values) row.push_back(v.value);
    c.frame.reply.row(row);
  }
}

// The media header, one row for the file's one family. A stand-in file names no media set of its own: its GUIDs
// are the first set's database family, and its date that set's start.
void sendLabel(const Device& device, const StatementContext& c) {
  const BackupSet& first = device.sets.front();
  c.frame.reply.columns({{"MediaName", SqlType::NVarChar, 128},     {"MediaSetId", SqlType::NVarChar, 36},
                         {"FamilyCount", SqlType::Int, 0},          {"FamilySequenceNumber", SqlType::Int, 0},
                         {"MediaFamilyId", SqlType::NVarChar, 36},  {"MediaSequenceNumber", SqlType::Int, 0},
                         {"MediaLabelPresent", SqlType::TinyInt, 0}, {"MediaDescription", SqlType::NVarChar, 255},
                         {"SoftwareName", SqlType::NVarChar, 128},  {"SoftwareVendorId", SqlType::Int, 0},
                         {"MediaDate", SqlType::DateTime, 0},       {"MirrorCount", SqlType::Int, 0},
                         {"IsCompressed", SqlType::Bit, 0}});
  const std::vector<Datum> values = {
      nullOf(nvarcharType(128)), Datum{first.database.familyGuid, nvarcharType(36)}, intDatum(1), intDatum(1),
      Datum{first.database.familyGuid, nvarcharType(36)}, intDatum(1), Datum{int64_t{1}, {SqlType::TinyInt, 0, false}},
      nullOf(nvarcharType(255)), Datum{std::string("Microsoft SQL Server"), nvarcharType(128)}, intDatum(4608),
      Datum{DateTime{first.start}, datetimeType()}, intDatum(1), Datum{int64_t{0}, {SqlType::Bit, 0, false}}};
  std::vector<Value> row;
  for (const auto& v : values) row.push_back(v.value);
  c.frame.reply.row(row);
}

// ---- RESTORE HEADERONLY

// The documented columns in their order. FirstLSN and the other LSNs are numeric(25,0) in SQL Server and the GUIDs
// uniqueidentifier; the stand-in, whose wire has neither type, sends them as bigint and as text. The fields that
// describe SQL Server itself carry the values SQL Server 2019 writes.
void sendHeaders(const std::vector<const BackupSet*>& sets, const StatementContext& c) {
  const TypeSpec small{SqlType::SmallInt, 0, false}, tiny{SqlType::TinyInt, 0, false}, bit{SqlType::Bit, 0, false},
      big{SqlType::BigInt, 0, false};
  const TypeSpec guid = nvarcharType(36);
  struct HeaderColumn {
    const char* name;
    TypeSpec type;
  };
  const std::vector<HeaderColumn> columns = {
      {"BackupName", nvarcharType(128)},  {"BackupDescription", nvarcharType(255)},
      {"BackupType", small},              {"ExpirationDate", datetimeType()},
      {"Compressed", tiny},               {"Position", small},
      {"DeviceType", tiny},               {"UserName", nvarcharType(128)},
      {"ServerName", nvarcharType(128)},  {"DatabaseName", nvarcharType(128)},
      {"DatabaseVersion", intType()},     {"DatabaseCreationDate", datetimeType()},
      {"BackupSize", big},                {"FirstLSN", big},
      {"LastLSN", big},                   {"CheckpointLSN", big},
      {"DatabaseBackupLSN", big},         {"BackupStartDate", datetimeType()},
      {"BackupFinishDate", datetimeType()}, {"SortOrder", small},
      {"CodePage", small},                {"UnicodeLocaleId", intType()},
      {"UnicodeComparisonStyle", intType()}, {"CompatibilityLevel", tiny},
      {"SoftwareVendorId", intType()},    {"SoftwareVersionMajor", intType()},
      {"SoftwareVersionMinor", intType()}, {"SoftwareVersionBuild", intType()},
      {"MachineName", nvarcharType(128)}, {"Flags", intType()},
      {"BindingID", guid},                {"RecoveryForkID", guid},
      {"Collation", nvarcharType(128)},   {"FamilyGUID", guid},
      {"HasBulkLoggedData", bit},         {"IsSnapshot", bit},
      {"IsReadOnly", bit},                {"IsSingleUser", bit},
      {"HasBackupChecksums", bit},        {"IsDamaged", bit},
      {"BeginsLogChain", bit},            {"HasIncompleteMetaData", bit},
      {"IsForceOffline", bit},            {"IsCopyOnly", bit},
      {"FirstRecoveryForkID", guid},      {"ForkPointLSN", big},
      {"RecoveryModel", nvarcharType(60)}, {"DifferentialBaseLSN", big},
      {"DifferentialBaseGUID", guid},     {"BackupTypeDescription", nvarcharType(60)},
      {"BackupSetGUID", guid},            {"CompressedBackupSize", big},
  };
  std::vector<Column> wire;
  for (const auto& col : columns) wire.push_back({col.name, col.type.type, col.type.length});
  c.frame.reply.columns(wire);
  for (const BackupSet* set : sets) {
    const Database& db = set->database;
    auto text = [](const std::string& v, int length = 128) { return Datum{v, nvarcharType(length)}; };
    auto number = [](int64_t v, TypeSpec t) { return Datum{v, t}; };
    auto date = [](int64_t millis) { return Datum{DateTime{millis}, datetimeType()}; };
    const int64_t type = set->kind == BackupKind::Full ? 1 : set->kind == BackupKind::Log ? 2 : 5;
    const char* description = set->kind == BackupKind::Full          ? "Database"
                              : set->kind == BackupKind::Log         ? "Transaction Log"
                                                                     : "Database Differential";
    const char* model = db.recovery == Recovery::Simple        ? "SIMPLE"
                        : db.recovery == Recovery::BulkLogged ? "BULK-LOGGED"
                                                              : "FULL";
    const bool differential = set->kind == BackupKind::Differential;
    const std::vector<Datum> values = {
        nullOf(nvarcharType(128)), nullOf(nvarcharType(255)), number(type, small), nullOf(datetimeType()),
        number(0, tiny), number(set->position, small), number(2, tiny), text(set->login), text(set->server),
        text(db.name), number(904, intType()), date(db.created), number(set->pages * 8192, big),
        number(set->firstLsn, big), number(set->lastLsn, big), number(set->checkpointLsn, big),
        number(set->databaseBackupLsn, big), date(set->start), date(set->finish), number(52, small),
        number(c.codePage(), small), number(1033, intType()), number(196609, intType()), number(150, tiny),
        number(4608, intType()), number(15, intType()), number(0, intType()), number(2000, intType()),
        text(set->server), number(512, intType()), text(db.familyGuid, 36), text(db.familyGuid, 36),
        text("SQL_Latin1_General_CP1_CI_AS"), text(db.familyGuid, 36), number(0, bit), number(0, bit),
        number(db.readOnly, bit), number(db.userAccess == UserAccess::Single, bit), number(set->checksums, bit),
        number(set->damaged, bit),
        number(0, bit), number(0, bit), number(0, bit), number(set->copyOnly, bit), text(db.familyGuid, 36),
        nullOf(big), text(model, 60), differential ? number(set->databaseBackupLsn, big) : nullOf(big),
        differential ? text(db.familyGuid, 36) : nullOf(guid), text(description, 60), nullOf(guid),
        number(set->pages * 8192, big)};
    std::vector<Value> row;
    for (const auto& v : values) row.push_back(v.value);
    c.frame.reply.row(row);
  }
}

// ---- RESTORE DATABASE and RESTORE LOG

// Where each file of the backup goes: WITH MOVE, else where the database being restored into keeps its file of
// that logical name, else where the backup's database had it. A file that another database uses is refused with
// the planning errors SQL Server gives.
std::vector<DbFile> placeFiles(const RestoreS& s, const BackupSet& set, const Database* target,
                               const StatementContext& c, const Refusal& refuse) {
  std::map<std::string, std::string> moves;  // by the logical name's key
  for (const auto& move : s.moves) {
    const std::string logical = c.text(*move.logicalName, 128);
    bool known = false;
    for (const auto& f : set.database.files) known = known || text::equal(f.name, logical);
    if (!known) refuse(message(messages::LogicalFileNotInBackup, {logical, set.database.name}));
    moves[nameKey(logical)] = c.text(*move.physicalName, 260);
  }
  std::vector<DbFile> files = set.database.files;
  std::vector<Message> problems;
  for (auto& f : files) {
    if (auto it = moves.find(nameKey(f.name)); it != moves.end()) {
      f.physicalName = it->second;
    } else if (target) {
      for (const auto& existing : target->files)
        if (text::equal(existing.name, f.name)) f.physicalName = existing.physicalName;
    }
    for (const auto& other : c.instance.catalog().databases()) {
      if (&other == target) continue;
      for (const auto& used : other.files)
        if (text::equal(used.physicalName, f.physicalName)) {
          problems.push_back(message(messages::FileInUse, {f.physicalName, other.name}));
          problems.push_back(message(messages::FileCannotBeRestored, {f.name, f.physicalName}));
        }
    }
  }
  if (!problems.empty()) {
    problems.push_back(message(messages::RestorePlanProblems));
    refuse(problems);
  }
  return files;
}

// A database that RESTORE WITH RECOVERY brought online: the restored full backup is the base of differentials,
// and its log chain goes on from where the restore ended.
void recover(Database& db) {
  if (db.standby) db.readOnly = false;
  db.standby = false;
  db.state = DbState::Online;
  db.fullBase = true;
  db.logChain = db.recovery != Recovery::Simple;
  db.logChainLsn = db.lsn;
}

// What SQL Server refuses of a database that is there to be restored over: the system's, a snapshot, and one in
// use.
void checkReplaceable(const Database& existing, const StatementContext& c, const Refusal& refuse) {
  if (existing.id == 2) refuse(message(messages::BackupOfTempdb));
  if (existing.id == 1) refuse(message(messages::RestoreOfMaster));
  if (existing.isSnapshot()) refuse(message(messages::BackupOfSnapshot));
  if (text::equal(c.session.database, existing.name))
    refuse(message(messages::RestoreInUseByThisSession, {existing.name}));
  if (c.instance.usersOf(existing.name, &c.session) > 0) refuse(message(messages::RestoreNeedsExclusiveUse));
}

// Whether the set may be restored onto what is there: a full backup starts a restore, of this database's backups
// unless WITH REPLACE; a differential or a log backup continues one under way, in the order of the chain.
void checkChain(const RestoreS& s, const Device& device, const BackupSet& set, const Database* existing,
                const Refusal& refuse) {
  if ((s.kind == RestoreKind::Log) != (set.kind == BackupKind::Log))
    refuse(message(messages::BackupSetKindWrong, {device.name, backupStatementName(set.kind)}));
  if (set.kind == BackupKind::Full) {
    if (existing && !s.replace && existing->familyGuid != set.database.familyGuid)
      refuse(message(messages::OtherDatabasesBackup, {existing->name}));
    return;
  }
  if (!existing || (existing->state != DbState::Restoring && !existing->standby))
    refuse(message(messages::NothingToRollForward));
  if (existing->familyGuid != set.database.familyGuid)
    refuse(message(messages::OtherDatabasesBackup, {existing->name}));
  if (set.kind == BackupKind::Differential &&
      (set.databaseBackupLsn != existing->differentialBaseLsn || set.lastLsn < existing->lsn))
    refuse(message(messages::DifferentialBaseNotRestored));
  if (set.kind == BackupKind::Log) {
    if (set.firstLsn > existing->lsn) refuse(message(messages::LogTooRecent, {set.firstLsn, existing->lsn}));
    if (set.lastLsn <= existing->lsn) refuse(message(messages::LogTooEarly, {set.lastLsn, existing->lsn}));
  }
}

// The database as the set leaves it: the backup's database in the files placed for it, under the name and id of
// the one restored over (or the new name and the next id), RESTORING until WITH RECOVERY brings it online.
Database restoredDatabase(const RestoreS& s, const BackupSet& set, std::vector<DbFile> files,
                          const Database* existing, const std::string& name, const StatementContext& c) {
  Database restored = set.database;
  restored.files = std::move(files);
  restored.name = existing ? existing->name : name;
  restored.id = existing ? existing->id : c.instance.catalog().nextDatabaseId;
  restored.created = existing && set.kind != BackupKind::Full ? existing->created : c.instance.now();
  restored.sourceDatabaseId = 0;
  restored.userAccess = UserAccess::Multi;
  restored.lsn = set.lastLsn;
  restored.differentialBaseLsn = set.kind == BackupKind::Full ? set.checkpointLsn : existing->differentialBaseLsn;
  restored.fullBase = false;
  restored.logChain = false;
  restored.state = DbState::Restoring;
  restored.standby = false;
  if (s.standby) {
    restored.state = DbState::Online;
    restored.readOnly = true;
    restored.standby = true;
  } else if (s.recovery) {
    recover(restored);
  }
  return restored;
}

// In the catalog and the store: in place of the database restored over, or as a new one.
void install(const Database& restored, Database* existing, const StatementContext& c) {
  Catalog& catalog = c.instance.catalog();
  if (existing) {
    c.instance.store().replaceDatabase(restored);
    *existing = restored;
    return;
  }
  catalog.nextDatabaseId++;
  c.instance.store().addDatabase(restored, catalog.nextDatabaseId);
  catalog.add(restored);
}

// WITH STATS' percentages, the pages of each file, and 3014 with the time since started.
void reportRestore(const RestoreS& s, const BackupSet& set, const std::string& database,
                   std::chrono::steady_clock::time_point started, const StatementContext& c) {
  if (s.hasStats) {
    const Datum value = s.stats ? convert(c.eval(*s.stats), intType(), c.codePage()) : intDatum(10);
    const int64_t step = value.isNull() ? 10 : value.integer();
    if (step > 0)
      for (int64_t p = step; p <= 100; p += step) c.send(message(messages::PercentProcessed, {p}));
  }
  int64_t total = 0;
  for (const auto& [file, pages] : pagesProcessed(set.database, set.kind)) {
    c.send(message(messages::PagesProcessed, {pages, database, file, set.position}));
    total += pages;
  }
  int64_t millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  c.send(transferSucceeded(statementName(s.kind), total, millis));
}

// The undo file of WITH STANDBY, where the changes rolled back to make the database readable are kept until the
// next log backup is restored. Which error SQL Server gives for a path it cannot write is not established; the
// stand-in gives the device error of its other files.
void writeUndoFile(const std::string& path, const StatementContext& c, const Refusal& refuse) {
  DiskPath target = checkWritable(c.instance.disksRoot(), path);
  if (target.error != DiskError::None) refuse(message(messages::DeviceNotOpened, {path, osErrorText(target.error)}));
  std::ofstream out(target.local, std::ios::binary | std::ios::trunc);
  out << "STANDIN-UNDO\n";
  if (!out) refuse(message(messages::DeviceNotOpened, {path, osErrorText(DiskError::AccessDenied)}));
}

// restorehistory's row, naming the history's set of that device and position (the latest, where the device was
// written again).
void recordRestore(const RestoreS& s, const Device& device, const BackupSet& set, const std::string& database,
                   bool replace, const StatementContext& c) {
  RestoreRecord record;
  record.date = c.instance.now();
  record.destination = database;
  record.user = c.session.login;
  for (const auto& b : c.instance.store().backupsOnDevice(device.name))
    if (b.position == set.position) record.backupSetId = b.id;
  record.type = set.kind == BackupKind::Log ? 'L' : 'D';
  record.replace = replace;
  record.recovery = s.recovery && !s.standby;
  c.instance.store().recordRestore(record);
}

std::optional<int64_t> restoreDatabase(const RestoreS& s, const StatementContext& c, const Refusal& refuse) {
  const std::string name = c.text(*s.database, 128);
  if (!c.rights().mayCreateDatabases()) refuse(message(messages::RestoreDenied, {name}));
  auto started = std::chrono::steady_clock::now();
  auto guard = c.instance.lock();
  Database* existing = c.instance.catalog().find(name);
  if (existing) checkReplaceable(*existing, c, refuse);

  // WITH RECOVERY alone: the restoring database comes online as its backups left it.
  if (s.disks.empty()) {
    if (!existing || (existing->state != DbState::Restoring && !existing->standby))
      refuse(message(messages::NothingToRollForward));
    const Database before = *existing;
    recover(*existing);
    c.instance.store().updateDatabase(before, *existing);
    guard.unlock();
    c.send(transferSucceeded(statementName(s.kind), 0, 0));
    c.session.values.rowCount = 0;
    return std::nullopt;
  }

  const Device device = readDevice(s, c, refuse);
  const BackupSet& set = chosenSet(s, device, c, refuse);
  checkReadable(s, device, set, refuse);
  checkChain(s, device, set, existing, refuse);
  const bool replaced = existing != nullptr && set.kind == BackupKind::Full;
  const Database restored = restoredDatabase(s, set, placeFiles(s, set, existing, c, refuse), existing, name, c);
  if (s.standby) writeUndoFile(c.text(*s.standby, 260), c, refuse);
  install(restored, existing, c);
  recordRestore(s, device, set, restored.name, replaced && s.replace, c);
  guard.unlock();
  reportRestore(s, set, restored.name, started, c);
  c.session.values.rowCount = 0;
  return std::nullopt;
}

}  // namespace

std::optional<int64_t> restore(const RestoreS& statement, const StatementContext& context) {
  const Refusal refuse{statementName(statement.kind)};
  if (statement.kind == RestoreKind::Database || statement.kind == RestoreKind::Log)
    return restoreDatabase(statement, context, refuse);
  // Reading what a backup file holds needs the right to create databases.
  if (!context.rights().mayCreateDatabases())
    refuse(message(messages::PermissionDenied, {"CREATE DATABASE", "master"}));
  const Device device = readDevice(statement, context, refuse);
  if (statement.kind == RestoreKind::LabelOnly) {
    sendLabel(device, context);
    context.session.values.rowCount = 1;
    return 1;
  }
  if (statement.kind == RestoreKind::FileListOnly) {
    const BackupSet& set = chosenSet(statement, device, context, refuse);
    checkDescribable(device, set, refuse);
    sendFileList(set, context);
    context.session.values.rowCount = static_cast<int64_t>(set.database.files.size());
    return context.session.values.rowCount;
  }
  if (statement.kind == RestoreKind::VerifyOnly) {
    const BackupSet& set = chosenSet(statement, device, context, refuse);
    checkReadable(statement, device, set, refuse);
    context.send(message(messages::BackupSetValid, {set.position}));
    context.session.values.rowCount = 0;
    return std::nullopt;
  }
  std::vector<const BackupSet*> shown;
  if (statement.file) shown.push_back(&chosenSet(statement, device, context, refuse));
  else
    for (const auto& set : device.sets) shown.push_back(&set);
  for (const BackupSet* set : shown) checkDescribable(device, *set, refuse);
  sendHeaders(shown, context);
  context.session.values.rowCount = static_cast<int64_t>(shown.size());
  return context.session.values.rowCount;
}

}  // namespace standin
