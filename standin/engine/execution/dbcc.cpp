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

// The database a DBCC names by name, by id (0: the current one) or not at all (the current one).
Database* namedDatabase(const DbccS& s, const StatementContext& c) {
  if (s.args.empty()) return c.instance.catalog().find(c.session.database);
  const Datum v = c.eval(*s.args[0]);
  if (v.type.isInteger() && !v.isNull()) {
    if (v.integer() == 0) return c.instance.catalog().find(c.session.database);
    const Database* db = c.instance.catalog().findId(v.integer());
    return db ? c.instance.catalog().find(db->name) : nullptr;
  }
  return c.instance.catalog().find(v.isNull() ? std::string() : convert(v, nvarcharType(128), c.codePage()).str());
}

std::string databaseArgument(const DbccS& s, const StatementContext& c) {
  if (s.args.empty()) return c.session.database;
  const Datum v = c.eval(*s.args[0]);
  return v.isNull() ? std::string() : convert(v, nvarcharType(128), c.codePage()).str();
}

// The user table that the stand-in's damaged pages belong to, as CHECKDB names it.
constexpr int64_t DamagedObjectId = 581577110;
constexpr const char* DamagedPartitionId = "72057594039828480";
constexpr const char* DamagedAllocationUnitId = "72057594044940288";
constexpr const char* DamagedTable = "dbo.Orders";

// CHECKDB: each damaged page's two errors, then the counts and the repair level, all sent whatever NO_INFOMSGS
// says, as SQL Server sends them; a database without damage says nothing under NO_INFOMSGS, and its count of no
// errors without. The full output names every table checked; the stand-in, which has none, gives the summary alone.
// The errors end the statement with the number of the last, as @@ERROR shows.
void checkDatabase(const DbccS& s, bool quiet, const StatementContext& c) {
  auto guard = c.instance.lock();
  const Database* db = namedDatabase(s, c);
  if (!db) raise(message(messages::DbccDatabaseMissing, {databaseArgument(s, c)}));
  if (!c.rights().isSysadmin() && !c.rights().hasDatabaseRole(*db, "db_owner"))
    raise(message(messages::DbccDenied, {c.session.login, "CHECKDB"}));
  if (auto refusal = c.rights().openRefusal(*db)) raise(*refusal);
  const std::string name = db->name;
  const std::vector<int64_t> damaged = db->damagedPages;
  guard.unlock();
  if (damaged.empty()) {
    if (!quiet) c.send(message(messages::CheckdbSummary, {0, 0, name}));
    return;
  }
  for (int64_t page : damaged) {
    c.send(message(messages::CheckdbPageNotProcessed,
                   {DamagedObjectId, 1, DamagedPartitionId, DamagedAllocationUnitId, page}));
    c.send(message(messages::CheckdbTestFailed, {DamagedObjectId, 1, DamagedPartitionId, DamagedAllocationUnitId, page}));
  }
  const int64_t errors = static_cast<int64_t>(damaged.size()) * 2;
  c.send(message(messages::CheckdbTableSummary, {0, errors, DamagedTable, DamagedObjectId}));
  c.send(message(messages::CheckdbSummary, {0, errors, name}));
  c.send(message(messages::CheckdbRepairLevel, {"repair_allow_data_loss", name}));
  throw SqlError{{}, messages::CheckdbTestFailed.number, Reach::Statement};
}

// The stand-in's own STANDIN_DAMAGEPAGE (database, page): a test's way to damage one page of a database, which
// CHECKDB then reports and which backups carry along.
void damagePage(const DbccS& s, const StatementContext& c) {
  if (s.args.size() != 2) raise(message(messages::DbccParameterCount));
  const Datum page = convert(c.eval(*s.args[1]), {SqlType::BigInt, 0, false}, c.codePage());
  auto guard = c.instance.lock();
  Database* db = namedDatabase(s, c);
  if (!db) raise(message(messages::DbccDatabaseMissing, {databaseArgument(s, c)}));
  const Database before = *db;
  if (!page.isNull()) db->damagedPages.push_back(page.integer());
  c.instance.store().updateDatabase(before, *db);
}

}  // namespace

std::optional<int64_t> dbcc(const DbccS& statement, const StatementContext& context) {
  // SHRINKFILE is for sysadmin and the owners of the current database; the stand-in's own commands for sysadmin.
  const bool quiet =
      std::find(statement.with.begin(), statement.with.end(), "NO_INFOMSGS") != statement.with.end();
  // CHECKDB judges its own database's rights.
  if (statement.command == "CHECKDB") {
    checkDatabase(statement, quiet, context);
    if (!quiet) context.send(message(messages::DbccCompleted));
    return std::nullopt;
  }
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
  } else if (statement.command == "STANDIN_DAMAGEPAGE") {
    damagePage(statement, context);
  } else {
    shrink(statement, context);
    context.session.values.rowCount = 1;
    count = 1;
  }
  if (!quiet) context.send(message(messages::DbccCompleted));
  return count;
}

}  // namespace standin
