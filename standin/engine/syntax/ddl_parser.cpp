#include "engine/syntax/ddl_parser.h"

#include <set>

#include "engine/core/messages.h"

namespace standin {

std::string DdlParser::databaseName() {
  if (accept("CURRENT")) {
    return {};
  }
  return name();
}

StmtPtr DdlParser::alter() {
  skip();
  if (isWord("SERVER") && isWord("ROLE", 1)) {
    skip(2);
    auto s = std::make_unique<AlterServerRoleS>();
    s->role = name();
    memberChange(*s);
    return s;
  }
  if (accept("LOGIN")) return alterLogin();
  if (accept("ROLE")) {
    auto s = std::make_unique<AlterRoleS>();
    s->role = name();
    if (isWord("WITH")) unsupported("ALTER ROLE WITH");
    memberChange(*s);
    return s;
  }
  if (isWord("AVAILABILITY") && isWord("GROUP", 1)) {
    skip(2);
    return alterAvailabilityGroup();
  }
  if (!accept("DATABASE")) unsupportedWordOrFail("ALTER ");
  return alterDatabase();
}

void DdlParser::memberChange(RoleMemberS& statement) {
  if (accept("ADD")) statement.add = true;
  else if (accept("DROP")) statement.add = false;
  else fail();
  expectWord("MEMBER");
  statement.member = name();
}

StmtPtr DdlParser::alterDatabase() {
  auto s = std::make_unique<AlterDatabaseS>();
  s->database = databaseName();
  if (accept("ADD")) {
    if (!accept("LOG")) unsupported("ALTER DATABASE ADD " + upperAscii(cur().text));
    expectWord("FILE");
    s->action = AlterAction::AddLogFile;
    s->files = fileSpecs();
    return s;
  }
  if (!accept("SET")) unsupportedWordOrFail("ALTER DATABASE ");
  if (accept("RECOVERY")) {
    s->action = AlterAction::Recovery;
    if (accept("SIMPLE")) s->recovery = Recovery::Simple;
    else if (accept("FULL")) s->recovery = Recovery::Full;
    else if (accept("BULK_LOGGED")) s->recovery = Recovery::BulkLogged;
    else fail();
  } else if (isWord("OFFLINE") || isWord("ONLINE") || isWord("EMERGENCY") || isWord("READ_ONLY") ||
             isWord("READ_WRITE") || isWord("SINGLE_USER") || isWord("MULTI_USER")) {
    s->action = AlterAction::State;
    s->state = upperAscii(next().text);
  } else if (accept("HADR")) {
    s->action = AlterAction::Hadr;
    expectWord("AVAILABILITY");
    expectWord("GROUP");
    expectSymbol("=");
    s->availabilityGroup = name();
    return s;
  } else {
    unsupportedWordOrFail("ALTER DATABASE SET ");
  }
  if (accept("WITH")) s->termination = termination();
  return s;
}

std::string DdlParser::termination() {
  if (accept("NO_WAIT")) return "NO_WAIT";
  if (!accept("ROLLBACK")) fail();
  if (accept("IMMEDIATE")) return "ROLLBACK IMMEDIATE";
  if (!accept("AFTER") || cur().kind != Tok::Number) fail();
  skip();
  accept("SECONDS");
  return "ROLLBACK AFTER";
}

int64_t DdlParser::sizePages() {
  constexpr int64_t maxPages = 2147483647;
  if (cur().kind != Tok::Number) fail();
  if (cur().text.find('.') != std::string::npos) unsupported("fractional sizes");
  const int line = cur().line;
  const int64_t n = integer();
  int64_t kbPerUnit = 1024;  // MB by default
  if (accept("KB")) kbPerUnit = 1;
  else if (accept("GB")) kbPerUnit = 1024 * 1024;
  else if (accept("TB")) kbPerUnit = 1024 * 1024 * 1024;
  else accept("MB");
  // Compared before multiplying, so that no size can overflow on the way.
  if (n > maxPages * 8 / kbPerUnit) throw parseError(message(messages::FileSizeTooLarge), line);
  return (n * kbPerUnit + 7) / 8;
}

std::vector<FileSpec> DdlParser::fileSpecs() {
  std::vector<FileSpec> out;
  while (true) {
    expectSymbol("(");
    FileSpec f;
    commaList([&] {
      if (!isName() && !isWord("FILE")) fail();
      std::string key = upperAscii(next().text);
      expectSymbol("=");
      if (key == "NAME") {
        if (cur().kind == Tok::String) f.name = next().text;
        else f.name = name();
      } else if (key == "FILENAME") {
        if (cur().kind != Tok::String) fail();
        f.fileName = next().text;
      } else if (key == "SIZE") {
        f.sizePages = sizePages();
      } else if (key == "MAXSIZE" || key == "FILEGROWTH") {
        if (!accept("UNLIMITED")) {
          sizePages();
          acceptSymbol("%");
        }
      } else {
        failAt(position() - 2);
      }
    });
    expectSymbol(")");
    if (f.name.empty()) throw parseError(message(messages::FileNameClauseMissing), cur().line);
    out.push_back(f);
    if (!isSymbol(",") || !isSymbol("(", 1)) break;
    skip();
  }
  return out;
}

StmtPtr DdlParser::create() {
  skip();
  if (accept("LOGIN")) {
    auto s = std::make_unique<CreateLoginS>();
    s->name = name();
    if (accept("FROM")) {
      if (!accept("WINDOWS")) unsupported("CREATE LOGIN FROM " + upperAscii(cur().text));
      s->windows = true;
      if (!accept("WITH")) return s;
    } else {
      expectWord("WITH");
    }
    s->options = loginOptions(false, s->windows);
    if (!s->windows && !s->options.password) fail();
    return s;
  }
  if (accept("USER")) {
    auto s = std::make_unique<CreateUserS>();
    s->name = name();
    if (accept("FOR") || accept("FROM")) {
      if (!accept("LOGIN")) unsupported("CREATE USER FOR " + upperAscii(cur().text));
      s->login = name();
    } else if (isWord("WITHOUT")) {
      unsupported("CREATE USER WITHOUT LOGIN");
    }
    if (accept("WITH")) {
      expectWord("DEFAULT_SCHEMA");
      expectSymbol("=");
      name();
    }
    return s;
  }
  if (isWord("AVAILABILITY") && isWord("GROUP", 1)) {
    skip(2);
    return createAvailabilityGroup();
  }
  if (!accept("DATABASE")) unsupportedWordOrFail("CREATE ");
  auto s = std::make_unique<CreateDatabaseS>();
  s->name = name();
  if (accept("ON")) {
    accept("PRIMARY");
    s->dataFiles = fileSpecs();
  }
  if (isWord("AS") && !s->dataFiles.empty()) {
    skip();
    expectWord("SNAPSHOT");
    expectWord("OF");
    s->snapshotOf = name();
    return s;
  }
  if (accept("LOG")) {
    expectWord("ON");
    s->logFiles = fileSpecs();
  }
  if (isWord("COLLATE") || isWord("WITH") || isWord("AS")) unsupported("CREATE DATABASE " + upperAscii(cur().text));
  return s;
}

StmtPtr DdlParser::drop() {
  skip();
  if (accept("LOGIN")) {
    auto s = std::make_unique<DropLoginS>();
    s->name = name();
    return s;
  }
  if (!accept("DATABASE")) unsupportedWordOrFail("DROP ");
  auto s = std::make_unique<DropDatabaseS>();
  if (isWord("IF") && isWord("EXISTS", 1)) {
    skip(2);
    s->ifExists = true;
  }
  commaList([&] { s->names.push_back(name()); });
  return s;
}

StmtPtr DdlParser::dbcc() {
  skip();
  auto s = std::make_unique<DbccS>();
  if (cur().kind != Tok::Word) fail();
  s->command = upperAscii(next().text);
  if (s->command != "SHRINKFILE" && s->command != "STANDIN_GROWLOG" && s->command != "CHECKDB" &&
      s->command != "STANDIN_DAMAGEPAGE")
    unsupported("DBCC " + s->command);
  // CHECKDB alone checks the current database.
  const bool arguments = s->command != "CHECKDB" || isSymbol("(");
  if (arguments) expectSymbol("(");
  if (arguments && !isSymbol(")")) {
    commaList([&] {
      if (isWord("TRUNCATEONLY") || isWord("NOTRUNCATE") || isWord("EMPTYFILE")) {
        s->option = upperAscii(next().text);
        if (s->option == "EMPTYFILE") unsupported("EMPTYFILE");
      } else if (isName() && !isSymbol("(", 1) && !isSymbol(".", 1)) {
        auto e = std::make_unique<Expr>();
        e->line = cur().line;
        e->literal = stringDatum(next().text, true);
        s->args.push_back(std::move(e));
      } else {
        s->args.push_back(scalar());
      }
    });
  }
  if (arguments) expectSymbol(")");
  if (accept("WITH")) {
    static const std::set<std::string> checkOptions = {"NO_INFOMSGS", "ALL_ERRORMSGS", "PHYSICAL_ONLY",
                                                       "DATA_PURITY", "TABLOCK"};
    static const std::set<std::string> otherOptions = {"NO_INFOMSGS", "WAIT_AT_LOW_PRIORITY"};
    const auto& allowed = s->command == "CHECKDB" ? checkOptions : otherOptions;
    commaList([&] {
      std::string o = upperAscii(name());
      if (!allowed.count(o)) failAt(position() - 1);
      s->with.push_back(o);
    });
  }
  return s;
}

ExprPtr DdlParser::databaseOperand() {
  if (cur().kind == Tok::Variable) return variableExpr();
  auto e = std::make_unique<Expr>();
  e->line = cur().line;
  e->literal = stringDatum(name(), true);
  return e;
}

std::vector<ExprPtr> DdlParser::disks(const char* statement) {
  std::vector<ExprPtr> out;
  commaList([&] {
    if (!accept("DISK")) {
      if (isWord("URL") || isWord("TAPE") || isWord("DATABASE_SNAPSHOT"))
        unsupported(std::string(statement) + " " + upperAscii(cur().text));
      if (isName()) unsupported("backup devices");
      fail();
    }
    expectSymbol("=");
    if (cur().kind == Tok::String || cur().kind == Tok::Variable) out.push_back(primary());
    else fail();
  });
  return out;
}

StmtPtr DdlParser::backup() {
  skip();
  auto s = std::make_unique<BackupS>();
  if (accept("LOG")) s->log = true;
  else if (!accept("DATABASE")) unsupportedWordOrFail("BACKUP ");
  s->database = databaseOperand();
  if (isWord("FILE") || isWord("FILEGROUP") || isWord("READ_WRITE_FILEGROUPS"))
    unsupported("BACKUP of files and filegroups");
  expectWord("TO");
  s->disks = disks("BACKUP TO");
  if (isWord("MIRROR")) unsupported("MIRROR TO");
  if (accept("WITH")) {
    static const std::set<std::string> flags = {
        "INIT",    "NOINIT",      "DIFFERENTIAL", "COPY_ONLY",      "CHECKSUM",  "NO_CHECKSUM", "FORMAT",
        "NOFORMAT", "COMPRESSION", "NO_COMPRESSION", "SKIP",        "NOSKIP",    "STATS",       "REWIND",
        "NOREWIND", "UNLOAD",      "NOUNLOAD",     "CONTINUE_AFTER_ERROR", "STOP_ON_ERROR", "NO_TRUNCATE",
        "NORECOVERY", "NAME", "DESCRIPTION", "MEDIANAME", "MEDIADESCRIPTION", "BUFFERCOUNT", "MAXTRANSFERSIZE",
        "BLOCKSIZE", "RETAINDAYS", "EXPIREDATE"};
    commaList([&] {
      if (cur().kind != Tok::Word) fail();
      std::string o = upperAscii(cur().text);
      if (!flags.count(o)) {
        if (isReserved(o)) fail();
        unsupported("BACKUP WITH " + o);
      }
      skip();
      ExprPtr value;
      if (acceptSymbol("=")) {
        value = primary();
      } else if (o == "NAME" || o == "DESCRIPTION" || o == "MEDIANAME" || o == "MEDIADESCRIPTION" ||
                 o == "BUFFERCOUNT" || o == "MAXTRANSFERSIZE" || o == "BLOCKSIZE" || o == "RETAINDAYS" ||
                 o == "EXPIREDATE") {
        fail();
      }
      if (o == "NORECOVERY") unsupported("NORECOVERY");
      s->options[o] = std::move(value);
    });
  }
  return s;
}

StmtPtr DdlParser::restore() {
  skip();
  auto s = std::make_unique<RestoreS>();
  if (accept("DATABASE")) s->kind = RestoreKind::Database;
  else if (accept("LOG")) s->kind = RestoreKind::Log;
  else if (accept("VERIFYONLY")) s->kind = RestoreKind::VerifyOnly;
  else if (accept("HEADERONLY")) s->kind = RestoreKind::HeaderOnly;
  else if (accept("FILELISTONLY")) s->kind = RestoreKind::FileListOnly;
  else if (accept("LABELONLY")) s->kind = RestoreKind::LabelOnly;
  else unsupportedWordOrFail("RESTORE ");
  const bool ofDatabase = s->kind == RestoreKind::Database || s->kind == RestoreKind::Log;
  if (ofDatabase) {
    s->database = databaseOperand();
    if (isWord("FILE") || isWord("FILEGROUP") || isWord("PAGE") || isWord("READ_WRITE_FILEGROUPS"))
      unsupported("RESTORE of files, filegroups and pages");
  }
  // RESTORE DATABASE x WITH RECOVERY, without a backup, brings a restoring database online.
  if (accept("FROM")) s->disks = disks("RESTORE FROM");
  else if (s->kind != RestoreKind::Database || !isWord("WITH")) fail();
  if (accept("WITH")) {
    static const std::set<std::string> ignored = {"NO_CHECKSUM", "STOP_ON_ERROR", "NOUNLOAD", "UNLOAD",
                                                  "REWIND", "NOREWIND", "CONTINUE_AFTER_ERROR"};
    commaList([&] {
      if (cur().kind != Tok::Word) fail();
      const std::string o = upperAscii(next().text);
      if (o == "RECOVERY" || o == "NORECOVERY") {
        s->recovery = o == "RECOVERY";
      } else if (o == "REPLACE") {
        s->replace = true;
      } else if (o == "MOVE") {
        RestoreMove move;
        move.logicalName = primary();
        expectWord("TO");
        move.physicalName = primary();
        s->moves.push_back(std::move(move));
      } else if (o == "FILE") {
        expectSymbol("=");
        s->file = primary();
      } else if (o == "CHECKSUM") {
        s->checksum = true;
      } else if (o == "STANDBY") {
        expectSymbol("=");
        s->standby = primary();
      } else if (o == "STATS") {
        s->hasStats = true;
        if (acceptSymbol("=")) s->stats = primary();
      } else if (ignored.count(o) == 0) {
        if (isReserved(o)) failAt(position() - 1);
        unsupported("RESTORE WITH " + o);
      }
    });
  }
  if (!ofDatabase && !s->moves.empty()) unsupported("MOVE without a database");
  if (s->standby && (!ofDatabase || !s->recovery)) fail();
  if (s->disks.empty() && (s->replace || !s->moves.empty() || !s->recovery)) fail();
  return s;
}

StmtPtr DdlParser::grant() {
  skip();
  auto s = std::make_unique<GrantServerPermissionS>();
  while (!isWord("TO") && !isWord("ON") && cur().kind == Tok::Word)
    s->permission += (s->permission.empty() ? "" : " ") + upperAscii(next().text);
  if (accept("ON")) unsupported("GRANT ON");
  if (s->permission.empty()) fail();
  expectWord("TO");
  s->login = name();
  if (isWord("WITH") || isWord("AS")) unsupported("GRANT " + upperAscii(cur().text));
  return s;
}

}  // namespace standin
