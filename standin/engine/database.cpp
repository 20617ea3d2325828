// Statements that change the catalog: ALTER / CREATE / DROP DATABASE, CREATE LOGIN, ALTER SERVER ROLE, DBCC.
// Users and database roles are in rights.cpp.

#include <algorithm>

#include "session.h"
#include "text.h"

namespace standin {

void SessionImpl::alterDatabase(const AlterDatabaseS& s, Frame& frame) {
  std::string name = s.database.empty() ? database_ : s.database;
  auto refuse = [&](const Message& cause) {
    send(frame, cause);
    fail(frame, message(messages::alterFailed));
  };
  applyDelay("alter", frame);
  auto guard = server_.lock();
  Catalog& c = server_.catalog();
  Database* db = c.find(name);
  if (!db) refuse(message(messages::alterDeniedMissing, {name}));
  if (!hasDatabaseRole(*db, "db_owner")) refuse(message(messages::alterDenied, {db->name}));
  switch (s.action) {
    case AlterAction::Recovery:
      if (db->id == 2) refuse(message(messages::optionNotSettable, {"RECOVERY", "tempdb"}));
      if (db->offline) refuse(message(messages::alterDeniedOffline, {db->name}));
      if (db->readOnly) refuse(message(messages::notWritable));
      if (s.recovery == Recovery::Simple) {
        db->logChain = false;  // the log backup chain breaks here
        truncateInactiveLog(*db);
      }
      db->recovery = s.recovery;
      break;
    case AlterAction::State: {
      if (db->isSystem())
        refuse(message(messages::optionNotSettable, {s.state, db->name}));
      if ((s.state == "OFFLINE" || s.state == "READ_ONLY") && s.termination.rfind("ROLLBACK", 0) != 0 &&
          server_.usersOf(db->name, this) > 0)
        refuse(message(messages::databaseInUseByOthers, {db->name}));
      if (s.state == "OFFLINE") db->offline = true;
      else if (s.state == "ONLINE") db->offline = false;
      else if (db->offline) refuse(message(messages::alterDeniedOffline, {db->name}));
      else db->readOnly = s.state == "READ_ONLY";
      break;
    }
    case AlterAction::AddLogFile: {
      if (db->offline) refuse(message(messages::alterDeniedOffline, {db->name}));
      int nextId = 0;
      for (const auto& f : db->files) nextId = std::max(nextId, f.fileId);
      for (const auto& spec : s.files) {
        for (const auto& f : db->files)
          if (text::equal(f.name, spec.name))
            refuse(message(messages::fileNameInUse, {spec.name}));
        int64_t size = spec.sizePages.value_or(1024);
        db->files.push_back({++nextId, FileType::Log, spec.name,
                             spec.fileName.empty() ? defaultPhysicalName(spec.name, FileType::Log) : spec.fileName,
                             size, 0, size});
      }
      break;
    }
  }
  server_.save();
  rowCount_ = 0;
}

void SessionImpl::createDatabase(const CreateDatabaseS& s, Frame& frame) {
  if (text::length(s.name) > 128)
    fail(frame, message(messages::identifierTooLong, {text::substring(s.name, 0, 128)}));
  auto guard = server_.lock();
  Catalog& c = server_.catalog();
  if (!isSysadmin()) fail(frame, message(messages::permissionDenied, {"CREATE DATABASE", "master"}));
  if (c.find(s.name))
    fail(frame, message(messages::databaseExists, {s.name}));
  Database db = makeDatabase(s.name, c.nextDatabaseId, server_.now());
  if (!s.dataFiles.empty() || !s.logFiles.empty()) {
    db.files.clear();
    std::vector<FileSpec> data = s.dataFiles, logs = s.logFiles;
    if (data.empty()) data.push_back({s.name, "", 1024});
    if (logs.empty()) logs.push_back({s.name + "_log", "", 1024});
    int id = 1;
    auto add = [&](const FileSpec& spec, FileType type) {
      for (const auto& f : db.files)
        if (text::equal(f.name, spec.name))
          fail(frame, message(messages::fileNameInUse, {spec.name}));
      int64_t size = spec.sizePages.value_or(1024);
      db.files.push_back({id, type, spec.name,
                          spec.fileName.empty() ? defaultPhysicalName(spec.name, type) : spec.fileName, size,
                          type == FileType::Log ? std::min<int64_t>(size, kActiveLogPages) : size / 2, size});
    };
    // SQL Server numbers the primary data file 1 and the first log file 2, then the others in order.
    add(data[0], FileType::Rows);
    id = 2;
    add(logs[0], FileType::Log);
    for (size_t i = 1; i < data.size(); i++) id++, add(data[i], FileType::Rows);
    for (size_t i = 1; i < logs.size(); i++) id++, add(logs[i], FileType::Log);
  }
  const Database* model = c.find("model");
  db.recovery = model ? model->recovery : Recovery::Full;
  c.nextDatabaseId++;
  c.databases.push_back(db);
  server_.save();
  rowCount_ = 0;
}

void SessionImpl::dropDatabase(const DropDatabaseS& s, Frame& frame) {
  auto guard = server_.lock();
  Catalog& c = server_.catalog();
  for (const auto& name : s.names) {
    Database* db = c.find(name);
    if (!db) {
      if (s.ifExists) continue;
      fail(frame, message(messages::dropMissing, {name}));
    }
    if (!isSysadmin())
      fail(frame, message(messages::dropDenied, {name}));
    if (db->isSystem()) fail(frame, message(messages::dropSystemDatabase, {db->name}));
    if (text::equal(database_, db->name) || server_.usersOf(db->name, this) > 0)
      fail(frame, message(messages::databaseInUse, {db->name}));
    c.databases.erase(c.databases.begin() + (db - c.databases.data()));
  }
  server_.save();
  rowCount_ = 0;
}

void SessionImpl::createLogin(const CreateLoginS& s, Frame& frame) {
  auto guard = server_.lock();
  Catalog& c = server_.catalog();
  if (!isSysadmin()) fail(frame, message(messages::actionDenied));
  if (c.findLogin(s.name)) fail(frame, message(messages::principalExists, {s.name}));
  c.logins.push_back(makeLogin(s.name, s.password, false));
  server_.save();
  rowCount_ = 0;
}

void SessionImpl::alterServerRole(const AlterServerRoleS& s, Frame& frame) {
  auto guard = server_.lock();
  Catalog& c = server_.catalog();
  if (!text::equal(s.role, "sysadmin") || !isSysadmin())
    fail(frame, message(messages::principalMissing, {"alter", "server role", s.role}));
  Login* l = c.findLogin(s.member);
  if (!l)
    fail(frame, message(messages::principalMissing, {s.add ? "add" : "drop", "principal", s.member}));
  l->sysadmin = s.add;
  server_.save();
  rowCount_ = 0;
}

std::optional<int64_t> SessionImpl::dbcc(const DbccS& s, Frame& frame) {
  bool quiet = std::find(s.with.begin(), s.with.end(), "NO_INFOMSGS") != s.with.end();
  auto completed = [&] {
    if (!quiet)
      send(frame, message(messages::dbccCompleted));
  };
  // SHRINKFILE is for sysadmin and the owners of the current database; the stand-in's own commands for sysadmin.
  bool allowed = [&] {
    if (s.command != "SHRINKFILE") return isSysadmin();
    auto guard = server_.lock();
    const Database* current = server_.catalog().find(database_);
    return current && hasDatabaseRole(*current, "db_owner");
  }();
  if (!allowed)
    fail(frame, message(messages::dbccDenied, {login_, s.command}));
  if (s.command == "STANDIN_GROWLOG") {
    if (s.args.size() != 2) fail(frame, message(messages::dbccParameterCount));
    Datum dbName = eval(*s.args[0], frame, nullptr);
    Datum pages = convert(eval(*s.args[1], frame, nullptr), {SqlType::BigInt, 0, false}, codePage_);
    std::string name = dbName.isNull() ? std::string() : convert(dbName, nvarcharType(128), codePage_).str();
    auto guard = server_.lock();
    Database* db = server_.catalog().find(name);
    if (!db) fail(frame, message(messages::dbccDatabaseMissing, {name}));
    if (db->offline) fail(frame, message(messages::databaseOffline, {db->name}));
    int64_t n = pages.isNull() ? 0 : std::max<int64_t>(0, pages.integer());
    for (auto& f : db->files) {
      if (f.type != FileType::Log) continue;
      // The log grows by the pages written; only SIMPLE lets its checkpoints reuse them at once.
      f.size += n;
      if (db->recovery != Recovery::Simple) f.used = std::min(f.size, f.used + n);
      break;
    }
    db->lsn += n;
    server_.save();
    completed();
    return std::nullopt;
  }
  // SHRINKFILE (file [, target MB] [, TRUNCATEONLY | NOTRUNCATE]) in the current database.
  if (s.args.empty() || s.args.size() > 2)
    fail(frame, message(messages::dbccParameterCount));
  Datum fileArg = eval(*s.args[0], frame, nullptr);
  std::optional<int64_t> target;
  if (s.args.size() == 2) {
    Datum t = convert(eval(*s.args[1], frame, nullptr), {SqlType::BigInt, 0, false}, codePage_);
    if (!t.isNull()) target = t.integer();
  }
  applyDelay("shrink", frame);
  auto guard = server_.lock();
  Database* db = server_.catalog().find(database_);
  if (!db) fail(frame, message(messages::databaseMissing, {database_}));
  DbFile* file = nullptr;
  std::string shown = fileArg.isNull() ? std::string() : convert(fileArg, nvarcharType(128), codePage_).str();
  for (auto& f : db->files) {
    bool byId = fileArg.type.isInteger() && !fileArg.isNull() && f.fileId == fileArg.integer();
    bool byName = fileArg.type.isString() && !fileArg.isNull() && text::equal(f.name, fileArg.str());
    if (byId || byName) file = &f;
  }
  if (!file)
    fail(frame, message(messages::fileMissing, {shown, db->name}));
  if (db->readOnly)
    fail(frame, message(messages::databaseReadOnly, {db->name}));
  // TRUNCATEONLY ignores the target: only the free space at the end goes. NOTRUNCATE moves pages and frees nothing.
  if (s.option != "NOTRUNCATE") shrinkFile(*file, s.option == "TRUNCATEONLY" ? 0 : target.value_or(0) * 128);
  server_.save();
  frame.reply.columns({{"DbId", SqlType::SmallInt, 0},
                       {"FileId", SqlType::Int, 0},
                       {"CurrentSize", SqlType::Int, 0},
                       {"MinimumSize", SqlType::Int, 0},
                       {"UsedPages", SqlType::Int, 0},
                       {"EstimatedPages", SqlType::Int, 0}});
  frame.reply.row({int64_t{db->id}, int64_t{file->fileId}, file->size, file->minimumSize, file->used, file->used});
  completed();
  rowCount_ = 1;
  return 1;
}

}  // namespace standin
