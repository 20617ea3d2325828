#include "engine/execution/dbcc.h"

#include <algorithm>

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

void growLog(const DbccS& s, const StatementContext& c) {
  if (s.args.size() != 2) raise(message(messages::DbccParameterCount));
  std::string name = c.text(*s.args[0], 128);
  Datum pages = convert(c.eval(*s.args[1]), {SqlType::BigInt, 0, false}, c.codePage());
  auto guard = c.instance.lock();
  Database* db = c.instance.catalog().find(name);
  if (!db) raise(message(messages::DbccDatabaseMissing, {name}));
  if (auto refusal = c.rights().openRefusal(*db)) raise(*refusal);
  int64_t n = pages.isNull() ? 0 : std::max<int64_t>(0, pages.integer());
  const Database before = *db;
  for (auto& f : db->files) {
    if (f.type != FileType::Log) continue;
    // The log grows by the pages written; only SIMPLE lets its checkpoints reuse them at once.
    f.size += n;
    if (db->recovery != Recovery::Simple) f.used = std::min(f.size, f.used + n);
    break;
  }
  db->lsn += n;
  c.instance.store().updateDatabase(before, *db);
}

// SHRINKFILE (file [, target MB] [, TRUNCATEONLY | NOTRUNCATE]), the file by its logical name or its id.
void shrink(const DbccS& s, const StatementContext& c) {
  if (s.args.empty() || s.args.size() > 2) raise(message(messages::DbccParameterCount));
  Datum fileArg = c.eval(*s.args[0]);
  std::optional<int64_t> target;
  if (s.args.size() == 2) {
    Datum t = convert(c.eval(*s.args[1]), {SqlType::BigInt, 0, false}, c.codePage());
    if (!t.isNull()) target = t.integer();
  }
  c.delay("shrink");
  auto guard = c.instance.lock();
  Database* db = c.instance.catalog().find(c.session.database);
  if (!db) raise(message(messages::DatabaseMissing, {c.session.database}));
  // The session's database went offline under it (SET OFFLINE WITH ROLLBACK): it cannot be opened now.
  if (auto refusal = c.rights().openRefusal(*db)) raise(*refusal);
  DbFile* file = nullptr;
  for (auto& f : db->files) {
    bool byId = fileArg.type.isInteger() && !fileArg.isNull() && f.fileId == fileArg.integer();
    bool byName = fileArg.type.isString() && !fileArg.isNull() && text::equal(f.name, fileArg.str());
    if (byId || byName) file = &f;
  }
  if (!file) {
    std::string shown = fileArg.isNull() ? std::string() : convert(fileArg, nvarcharType(128), c.codePage()).str();
    raise(message(messages::FileMissing, {shown, db->name}));
  }
  // Not established which number SQL Server gives for a shrink it cannot write ("you can't shrink a read-only
  // database"): 3906 is its refusal of a change to a read-only database, and an EMERGENCY one or a snapshot is
  // read-only as well.
  if (db->isUnwritable()) raise(message(messages::DatabaseReadOnly, {db->name}));
  const Database before = *db;
  // TRUNCATEONLY ignores the target: only the free space at the end goes. NOTRUNCATE moves pages and frees nothing.
  if (s.option != "NOTRUNCATE") shrinkFile(*file, s.option == "TRUNCATEONLY" ? 0 : target.value_or(0) * 128);
  c.instance.store().updateDatabase(before, *db);
  c.frame.reply.columns({{"DbId", SqlType::SmallInt, 0},
                         {"FileId", SqlType::Int, 0},
                         {"CurrentSize", SqlType::Int, 0},
                         {"MinimumSize", SqlType::Int, 0},
                         {"UsedPages", SqlType::Int, 0},
                         {"EstimatedPages", SqlType::Int, 0}});
  c.frame.reply.row({int64_t{db->id}, int64_t{file->fileId}, file->size, file->minimumSize, file->used, file->used});
}

}  // namespace

std::optional<int64_t> dbcc(const DbccS& statement, const StatementContext& context) {
  // SHRINKFILE is for sysadmin and the owners of the current database; the stand-in's own commands for sysadmin.
  bool allowed = [&] {
    if (statement.command != "SHRINKFILE") return context.rights().isSysadmin();
    auto guard = context.instance.lock();
    const Database* current = context.instance.catalog().find(context.session.database);
    return current && context.rights().hasDatabaseRole(*current, "db_owner");
  }();
  if (!allowed) raise(message(messages::DbccDenied, {context.session.login, statement.command}));
  std::optional<int64_t> count;
  if (statement.command == "STANDIN_GROWLOG") {
    growLog(statement, context);
  } else {
    shrink(statement, context);
    context.session.values.rowCount = 1;
    count = 1;
  }
  if (std::find(statement.with.begin(), statement.with.end(), "NO_INFOMSGS") == statement.with.end())
    context.send(message(messages::DbccCompleted));
  return count;
}

}  // namespace standin
