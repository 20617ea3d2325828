#include "engine/execution/database_statements.h"

#include "engine/execution/availability_statements.h"

#include <algorithm>

#include "engine/core/availability_messages.h"
#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

// CREATE DATABASE … AS SNAPSHOT OF: a read-only view of the source as it stands, with a sparse file for each of
// the source's data files and no log of its own. It keeps the source's users.
Database snapshotOf(const CreateDatabaseS& s, const Database& source, int id, const StatementContext& c) {
  for (const auto& spec : s.dataFiles) {
    bool known = false;
    for (const auto& f : source.files) known = known || (f.type == FileType::Rows && text::equal(f.name, spec.name));
    if (!known) raise(message(messages::SnapshotFileUnknown, {spec.name, source.name}));
  }
  Database db;
  db.name = s.name;
  db.id = id;
  db.created = c.instance.now();
  db.recovery = Recovery::Simple;
  db.sourceDatabaseId = source.id;
  db.familyGuid = newGuid();
  db.lsn = source.lsn;
  db.users = source.users;
  for (const auto& f : source.files) {
    if (f.type != FileType::Rows) continue;
    const FileSpec* spec = nullptr;
    for (const auto& d : s.dataFiles)
      if (text::equal(d.name, f.name)) spec = &d;
    if (!spec) raise(message(messages::SnapshotFileMissing, {f.name}));
    DbFile sparse = f;
    sparse.physicalName = spec->fileName.empty() ? defaultPhysicalName(s.name + "_" + f.name, FileType::Rows)
                                                 : spec->fileName;
    db.files.push_back(sparse);
  }
  return db;
}

}  // namespace

void createDatabase(const CreateDatabaseS& statement, const StatementContext& context) {
  if (text::length(statement.name) > 128)
    raise(message(messages::IdentifierTooLong, {text::substring(statement.name, 0, 128)}));
  auto guard = context.instance.lock();
  Catalog& catalog = context.instance.catalog();
  if (!context.rights().mayCreateDatabases()) raise(message(messages::PermissionDenied, {"CREATE DATABASE", "master"}));
  if (catalog.find(statement.name)) raise(message(messages::DatabaseExists, {statement.name}));
  Database db;
  if (!statement.snapshotOf.empty()) {
    const Database* source = catalog.find(statement.snapshotOf);
    if (!source) raise(message(messages::DatabaseMissing, {statement.snapshotOf}));
    if (auto refusal = context.rights().openRefusal(*source)) raise(*refusal);
    if (source->isSnapshot()) raise(message(messages::NotOnSnapshot));
    db = snapshotOf(statement, *source, catalog.nextDatabaseId, context);
  } else {
    db = makeDatabase(statement.name, catalog.nextDatabaseId, context.instance.now());
    if (!statement.dataFiles.empty() || !statement.logFiles.empty()) {
      db.files.clear();
      std::vector<FileSpec> data = statement.dataFiles, logs = statement.logFiles;
      if (data.empty()) data.push_back({statement.name, "", 1024});
      if (logs.empty()) logs.push_back({statement.name + "_log", "", 1024});
      int id = 1;
      auto add = [&](const FileSpec& spec, FileType type) {
        for (const auto& f : db.files)
          if (text::equal(f.name, spec.name)) raise(message(messages::FileNameInUse, {spec.name}));
        int64_t size = spec.sizePages.value_or(1024);
        db.files.push_back({id, type, spec.name,
                            spec.fileName.empty() ? defaultPhysicalName(spec.name, type) : spec.fileName, size,
                            type == FileType::Log ? std::min<int64_t>(size, ActiveLogPages) : size / 2, size});
      };
      // SQL Server numbers the primary data file 1 and the first log file 2, then the others in order.
      add(data[0], FileType::Rows);
      id = 2;
      add(logs[0], FileType::Log);
      for (size_t i = 1; i < data.size(); i++) id++, add(data[i], FileType::Rows);
      for (size_t i = 1; i < logs.size(); i++) id++, add(logs[i], FileType::Log);
    }
    const Database* model = catalog.find("model");
    db.recovery = model ? model->recovery : Recovery::Full;
  }
  catalog.nextDatabaseId++;
  context.instance.store().addDatabase(db, catalog.nextDatabaseId);
  catalog.add(db);
  context.session.values.rowCount = 0;
}

namespace {

// Drops the snapshots of the database: an offline or restored source takes them with it.
void dropSnapshotsOf(int sourceId, const StatementContext& c) {
  Catalog& catalog = c.instance.catalog();
  std::vector<std::string> snapshots;
  for (const auto& d : catalog.databases())
    if (d.sourceDatabaseId == sourceId) snapshots.push_back(d.name);
  for (const auto& name : snapshots) {
    const Database* snapshot = catalog.find(name);
    c.instance.store().dropDatabase(*snapshot);
    catalog.remove(*snapshot);
  }
}

// The state changes that wait for the other users to leave: the stand-in cannot wait, so without a termination
// clause it refuses at once (5070), as SQL Server does after the lock time-out. With ROLLBACK the change is made
// and the sessions in the database stay in it, where SQL Server would end them.
bool needsOthersOut(const std::string& state) {
  return state == "OFFLINE" || state == "READ_ONLY" || state == "SINGLE_USER" || state == "EMERGENCY";
}

}  // namespace

void alterDatabase(const AlterDatabaseS& statement, const StatementContext& context) {
  const std::string name = statement.database.empty() ? context.session.database : statement.database;
  auto refuse = [](const Message& cause) { raise(cause, message(messages::AlterFailed)); };
  context.delay("alter");
  auto guard = context.instance.lock();
  Database* db = context.instance.catalog().find(name);
  if (!db) refuse(message(messages::AlterDeniedMissing, {name}));
  if (!context.rights().hasDatabaseRole(*db, "db_owner")) refuse(message(messages::AlterDenied, {db->name}));
  if (db->state == DbState::Restoring && statement.action != AlterAction::Hadr)
    refuse(message(messages::AlterWhileRestoring));
  // A database in a group must stay FULL and keep its state: on either replica SQL Server refuses the change.
  const bool inGroup = membershipOf(context.instance.catalog().availabilityGroups, db->name).group != nullptr;
  // Not established for a snapshot: 5093 is SQL Server's refusal of operations on one.
  if (db->isSnapshot()) refuse(message(messages::NotOnSnapshot));
  const bool othersIn = context.instance.usersOf(db->name, &context.session) > 0;
  const bool singleUserInUse = db->userAccess == UserAccess::Single && othersIn;
  const Database before = *db;
  switch (statement.action) {
    case AlterAction::Recovery:
      if (db->id == 2) refuse(message(messages::OptionNotSettable, {"RECOVERY", "tempdb"}));
      if (inGroup && statement.recovery != Recovery::Full) refuse(message(messages::InAvailabilityGroup, {db->name}));
      if (db->state == DbState::Offline) refuse(message(messages::AlterDeniedOffline, {db->name}));
      if (singleUserInUse) refuse(message(messages::AlterWhileSingleUserInUse, {db->name}));
      // Not established for EMERGENCY: it is read-only as READ_ONLY is, and takes READ_ONLY's 5004.
      if (db->isUnwritable()) refuse(message(messages::NotWritable));
      // The log backup chain breaks here: the switch is logged, and the log before it truncated, so that no log
      // backup taken later continues one taken before.
      if (statement.recovery == Recovery::Simple && db->recovery != Recovery::Simple) {
        db->logChain = false;
        db->lsn += 1;
        truncateInactiveLog(*db);
      }
      db->recovery = statement.recovery;
      break;
    case AlterAction::State: {
      const std::string& to = statement.state;
      if (db->isSystem()) refuse(message(messages::OptionNotSettable, {to, db->name}));
      if (inGroup) refuse(message(messages::InAvailabilityGroup, {db->name}));
      if (db->state == DbState::Offline && to != "ONLINE" && to != "OFFLINE" && to != "EMERGENCY")
        refuse(message(messages::AlterDeniedOffline, {db->name}));
      const bool rollback = statement.termination.rfind("ROLLBACK", 0) == 0;
      if (singleUserInUse && !rollback) refuse(message(messages::AlterWhileSingleUserInUse, {db->name}));
      if (needsOthersOut(to) && othersIn && !rollback) refuse(message(messages::DatabaseInUseByOthers, {db->name}));
      if (to == "OFFLINE") db->state = DbState::Offline;
      else if (to == "ONLINE") db->state = DbState::Online;
      else if (to == "EMERGENCY") db->state = DbState::Emergency;
      else if (to == "SINGLE_USER") db->userAccess = UserAccess::Single;
      else if (to == "MULTI_USER") db->userAccess = UserAccess::Multi;
      else db->readOnly = to == "READ_ONLY";
      break;
    }
    case AlterAction::AddLogFile: {
      if (db->state == DbState::Offline) refuse(message(messages::AlterDeniedOffline, {db->name}));
      int nextId = 0;
      for (const auto& f : db->files) nextId = std::max(nextId, f.fileId);
      for (const auto& spec : statement.files) {
        for (const auto& f : db->files)
          if (text::equal(f.name, spec.name)) refuse(message(messages::FileNameInUse, {spec.name}));
        int64_t size = spec.sizePages.value_or(1024);
        db->files.push_back({++nextId, FileType::Log, spec.name,
                             spec.fileName.empty() ? defaultPhysicalName(spec.name, FileType::Log) : spec.fileName,
                             size, 0, size});
      }
      break;
    }
    case AlterAction::Hadr: joinDatabaseToGroup(*db, statement.availabilityGroup, context); break;
  }
  context.instance.store().updateDatabase(before, *db);
  if (db->state == DbState::Offline) dropSnapshotsOf(db->id, context);
  context.session.values.rowCount = 0;
}

// Each name is dropped on its own: a refusal leaves the databases named before it dropped.
void dropDatabase(const DropDatabaseS& statement, const StatementContext& context) {
  auto guard = context.instance.lock();
  Catalog& catalog = context.instance.catalog();
  for (const auto& name : statement.names) {
    Database* db = catalog.find(name);
    if (!db) {
      if (statement.ifExists) continue;
      raise(message(messages::DropMissing, {name}));
    }
    if (!context.rights().isSysadmin()) raise(message(messages::DropDenied, {name}));
    if (db->isSystem()) raise(message(messages::DropSystemDatabase, {db->name}));
    if (membershipOf(catalog.availabilityGroups, db->name).group)
      raise(message(messages::DropOfGroupDatabase, {db->name}));
    for (const auto& other : catalog.databases())
      if (other.sourceDatabaseId == db->id) raise(message(messages::DropSourceOfSnapshot, {other.name}));
    if (text::equal(context.session.database, db->name) || context.instance.usersOf(db->name, &context.session) > 0)
      raise(message(messages::DatabaseInUse, {db->name}));
    context.instance.store().dropDatabase(*db);
    catalog.remove(*db);
  }
  context.session.values.rowCount = 0;
}

}  // namespace standin
