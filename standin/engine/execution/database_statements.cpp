#include "engine/execution/database_statements.h"

#include <algorithm>

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

void createDatabase(const CreateDatabaseS& s, const StatementContext& c) {
  if (text::length(s.name) > 128) raise(message(messages::IdentifierTooLong, {text::substring(s.name, 0, 128)}));
  auto guard = c.instance.lock();
  Catalog& catalog = c.instance.catalog();
  if (!c.rights().isSysadmin()) raise(message(messages::PermissionDenied, {"CREATE DATABASE", "master"}));
  if (catalog.find(s.name)) raise(message(messages::DatabaseExists, {s.name}));
  Database db = makeDatabase(s.name, catalog.nextDatabaseId, c.instance.now());
  if (!s.dataFiles.empty() || !s.logFiles.empty()) {
    db.files.clear();
    std::vector<FileSpec> data = s.dataFiles, logs = s.logFiles;
    if (data.empty()) data.push_back({s.name, "", 1024});
    if (logs.empty()) logs.push_back({s.name + "_log", "", 1024});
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
  catalog.nextDatabaseId++;
  c.instance.store().addDatabase(db, catalog.nextDatabaseId);
  catalog.add(db);
  c.session.values.rowCount = 0;
}

void alterDatabase(const AlterDatabaseS& s, const StatementContext& c) {
  const std::string name = s.database.empty() ? c.session.database : s.database;
  auto refuse = [](const Message& cause) { raise(cause, message(messages::AlterFailed)); };
  c.delay("alter");
  auto guard = c.instance.lock();
  Database* db = c.instance.catalog().find(name);
  if (!db) refuse(message(messages::AlterDeniedMissing, {name}));
  if (!c.rights().hasDatabaseRole(*db, "db_owner")) refuse(message(messages::AlterDenied, {db->name}));
  const Database before = *db;
  switch (s.action) {
    case AlterAction::Recovery:
      if (db->id == 2) refuse(message(messages::OptionNotSettable, {"RECOVERY", "tempdb"}));
      if (db->offline) refuse(message(messages::AlterDeniedOffline, {db->name}));
      if (db->readOnly) refuse(message(messages::NotWritable));
      if (s.recovery == Recovery::Simple) {
        db->logChain = false;  // the log backup chain breaks here
        truncateInactiveLog(*db);
      }
      db->recovery = s.recovery;
      break;
    case AlterAction::State:
      if (db->isSystem()) refuse(message(messages::OptionNotSettable, {s.state, db->name}));
      if ((s.state == "OFFLINE" || s.state == "READ_ONLY") && s.termination.rfind("ROLLBACK", 0) != 0 &&
          c.instance.usersOf(db->name, &c.session) > 0)
        refuse(message(messages::DatabaseInUseByOthers, {db->name}));
      if (s.state == "OFFLINE") db->offline = true;
      else if (s.state == "ONLINE") db->offline = false;
      else if (db->offline) refuse(message(messages::AlterDeniedOffline, {db->name}));
      else db->readOnly = s.state == "READ_ONLY";
      break;
    case AlterAction::AddLogFile: {
      if (db->offline) refuse(message(messages::AlterDeniedOffline, {db->name}));
      int nextId = 0;
      for (const auto& f : db->files) nextId = std::max(nextId, f.fileId);
      for (const auto& spec : s.files) {
        for (const auto& f : db->files)
          if (text::equal(f.name, spec.name)) refuse(message(messages::FileNameInUse, {spec.name}));
        int64_t size = spec.sizePages.value_or(1024);
        db->files.push_back({++nextId, FileType::Log, spec.name,
                             spec.fileName.empty() ? defaultPhysicalName(spec.name, FileType::Log) : spec.fileName,
                             size, 0, size});
      }
      break;
    }
  }
  c.instance.store().updateDatabase(before, *db);
  c.session.values.rowCount = 0;
}

// Each name is dropped on its own: a refusal leaves the databases named before it dropped.
void dropDatabase(const DropDatabaseS& s, const StatementContext& c) {
  auto guard = c.instance.lock();
  Catalog& catalog = c.instance.catalog();
  for (const auto& name : s.names) {
    Database* db = catalog.find(name);
    if (!db) {
      if (s.ifExists) continue;
      raise(message(messages::DropMissing, {name}));
    }
    if (!c.rights().isSysadmin()) raise(message(messages::DropDenied, {name}));
    if (db->isSystem()) raise(message(messages::DropSystemDatabase, {db->name}));
    if (text::equal(c.session.database, db->name) || c.instance.usersOf(db->name, &c.session) > 0)
      raise(message(messages::DatabaseInUse, {db->name}));
    c.instance.store().dropDatabase(*db);
    catalog.remove(*db);
  }
  c.session.values.rowCount = 0;
}

}  // namespace standin
