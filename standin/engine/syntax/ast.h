#pragma once
// The parsed form of a T-SQL batch: statements and the expressions in them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/builtins.h"
#include "engine/core/recovery.h"
#include "engine/core/value.h"

namespace standin {

struct Query;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
  Literal, Variable, Global, Column, Negate, BitNot, Arith, Function, Cast, Subquery, Case,
  Exists, In, Like, IsNull, Between, Compare, Not, And, Or, CountStar
};

struct Expr {
  ExprKind kind = ExprKind::Literal;
  int line = 1;
  Datum literal;
  std::string name;                    // variable, column, function (upper case) or operator
  Function function = Function::GetDate;
  Global global = Global::Version;
  std::vector<std::string> qualifier;  // the table part of a column reference
  std::vector<ExprPtr> args;           // operands; for CASE: when, then, when, then, …
  ExprPtr operand;                     // CASE x WHEN …; the value of IN / LIKE / BETWEEN / IS NULL
  ExprPtr elseExpr;                    // CASE … ELSE; LIKE … ESCAPE
  TypeSpec castType;                   // CAST / CONVERT
  std::shared_ptr<Query> select;  // subquery, EXISTS, IN (select …)
  bool negated = false;                // NOT IN, NOT LIKE, IS NOT NULL, NOT BETWEEN
};

struct SelectItem {
  ExprPtr expr;
  std::string alias;
  bool star = false;
  std::string assignVariable;  // SELECT @v = expr
};

struct TableRef {
  std::string database, schema, object, alias;
  bool hasDatabase = false;
  int line = 1;
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
};

// A SELECT: of a SELECT statement, a subquery, EXISTS, IN (SELECT …) or a cursor.
struct Query {
  int line = 1;
  ExprPtr top;
  std::vector<SelectItem> items;
  std::optional<TableRef> from;
  ExprPtr where;
  std::vector<OrderItem> order;
  bool assigns() const { return !items.empty() && !items.front().assignVariable.empty(); }
};

enum class StmtKind {
  Select, Declare, DeclareCursor, SetVariable, SetOption, If, While, Block, Break, Continue, Return, Print,
  Raiserror, Use, ExecString, ExecProc, Open, Close, Deallocate, Fetch, Waitfor, AlterDatabase, CreateDatabase,
  DropDatabase, CreateLogin, AlterLogin, DropLogin, AlterServerRole, CreateUser, AlterRole, Dbcc, Backup, Restore,
  GrantServerPermission, CreateAvailabilityGroup, AlterAvailabilityGroup
};

struct Stmt {
  explicit Stmt(StmtKind kind) : kind(kind) {}
  virtual ~Stmt() = default;
  StmtKind kind;
  int line = 1;
};
using StmtPtr = std::unique_ptr<Stmt>;

struct SelectS : Stmt {
  SelectS() : Stmt(StmtKind::Select) {}
  std::shared_ptr<Query> select;
};

struct VarDecl {
  std::string name;
  TypeSpec type;
  ExprPtr init;
};

struct DeclareS : Stmt {
  DeclareS() : Stmt(StmtKind::Declare) {}
  std::vector<VarDecl> vars;
};

struct DeclareCursorS : Stmt {
  DeclareCursorS() : Stmt(StmtKind::DeclareCursor) {}
  std::string name;
  bool scroll = false;
  bool local = false;  // LOCAL: the batch's own, deallocated when the batch ends
  std::shared_ptr<Query> select;
};

struct SetVariableS : Stmt {
  SetVariableS() : Stmt(StmtKind::SetVariable) {}
  std::string name;
  std::string op;  // "=", "+=", …
  ExprPtr value;
};

struct SetOptionS : Stmt {
  SetOptionS() : Stmt(StmtKind::SetOption) {}
  std::vector<std::string> options;  // upper case
  std::string value;                 // ON, OFF or a number
};

struct IfS : Stmt {
  IfS() : Stmt(StmtKind::If) {}
  ExprPtr condition;
  StmtPtr then, otherwise;
};

struct WhileS : Stmt {
  WhileS() : Stmt(StmtKind::While) {}
  ExprPtr condition;
  StmtPtr body;
};

struct BlockS : Stmt {
  BlockS() : Stmt(StmtKind::Block) {}
  std::vector<StmtPtr> body;
};

struct SimpleS : Stmt {  // BREAK, CONTINUE, RETURN
  explicit SimpleS(StmtKind kind) : Stmt(kind) {}
};

struct PrintS : Stmt {
  PrintS() : Stmt(StmtKind::Print) {}
  ExprPtr value;
};

struct RaiserrorS : Stmt {
  RaiserrorS() : Stmt(StmtKind::Raiserror) {}
  std::vector<ExprPtr> args;  // message, severity, state, substitution arguments
  std::vector<std::string> with;
};

struct UseS : Stmt {
  UseS() : Stmt(StmtKind::Use) {}
  std::string database;
};

struct ExecStringS : Stmt {
  ExecStringS() : Stmt(StmtKind::ExecString) {}
  std::vector<ExprPtr> parts;  // literals and variables joined by +
};

struct ProcArg {
  std::string parameter;  // empty: positional
  ExprPtr value;          // a literal or a variable
  bool output = false;
};

struct ExecProcS : Stmt {
  ExecProcS() : Stmt(StmtKind::ExecProc) {}
  std::string procedure;  // the last part of the name, as written
  std::string database;   // the first part, when given
  std::string returnVariable;
  std::vector<ProcArg> args;
};

struct CursorS : Stmt {  // OPEN, CLOSE, DEALLOCATE
  explicit CursorS(StmtKind kind) : Stmt(kind) {}
  std::string cursor;
  bool global = false;  // GLOBAL: the connection's cursor even where the batch has a LOCAL one of that name
};

struct FetchS : Stmt {
  FetchS() : Stmt(StmtKind::Fetch) {}
  std::string direction = "NEXT";  // NEXT, PRIOR, FIRST, LAST, ABSOLUTE, RELATIVE
  ExprPtr offset;
  std::string cursor;
  bool global = false;
  std::vector<std::string> into;
};

struct WaitforS : Stmt {
  WaitforS() : Stmt(StmtKind::Waitfor) {}
  ExprPtr delay;
};

struct FileSpec {
  std::string name, fileName;
  std::optional<int64_t> sizePages;
};

enum class AlterAction { Recovery, State, AddLogFile, Hadr };

struct AlterDatabaseS : Stmt {
  AlterDatabaseS() : Stmt(StmtKind::AlterDatabase) {}
  std::string database;  // empty: CURRENT
  AlterAction action = AlterAction::Recovery;
  Recovery recovery = Recovery::Full;
  std::string state;  // OFFLINE, ONLINE, EMERGENCY, READ_ONLY, READ_WRITE, SINGLE_USER, MULTI_USER
  std::string termination;
  std::vector<FileSpec> files;
  std::string availabilityGroup;  // SET HADR AVAILABILITY GROUP = name
};

struct CreateDatabaseS : Stmt {
  CreateDatabaseS() : Stmt(StmtKind::CreateDatabase) {}
  std::string name;
  std::vector<FileSpec> dataFiles, logFiles;
  std::string snapshotOf;  // AS SNAPSHOT OF: the source database; the data files name its sparse files
};

struct DropDatabaseS : Stmt {
  DropDatabaseS() : Stmt(StmtKind::DropDatabase) {}
  std::vector<std::string> names;
  bool ifExists = false;
};

// The WITH options of CREATE LOGIN and ALTER LOGIN; an option not given is absent.
struct LoginOptions {
  std::optional<std::string> password, oldPassword, defaultDatabase, defaultLanguage, newName;
  bool mustChange = false;
  std::optional<bool> checkPolicy, checkExpiration;
};

struct CreateLoginS : Stmt {
  CreateLoginS() : Stmt(StmtKind::CreateLogin) {}
  std::string name;
  bool windows = false;  // FROM WINDOWS: a Windows login, which has no password
  LoginOptions options;
};

// ALTER LOGIN name ENABLE | DISABLE, or WITH options.
struct AlterLoginS : Stmt {
  AlterLoginS() : Stmt(StmtKind::AlterLogin) {}
  std::string name;
  std::optional<bool> enable;
  LoginOptions options;
};

struct DropLoginS : Stmt {
  DropLoginS() : Stmt(StmtKind::DropLogin) {}
  std::string name;
};

// role ADD | DROP MEMBER member, of a server role or of a database role.
struct RoleMemberS : Stmt {
  explicit RoleMemberS(StmtKind kind) : Stmt(kind) {}
  std::string role, member;
  bool add = true;
};

struct AlterServerRoleS : RoleMemberS {
  AlterServerRoleS() : RoleMemberS(StmtKind::AlterServerRole) {}
};

// GRANT permission TO login, of a permission at the server's scope.
struct GrantServerPermissionS : Stmt {
  GrantServerPermissionS() : Stmt(StmtKind::GrantServerPermission) {}
  std::string permission;  // upper case, its words one space apart: "VIEW SERVER STATE"
  std::string login;
};

struct CreateUserS : Stmt {
  CreateUserS() : Stmt(StmtKind::CreateUser) {}
  std::string name;
  std::string login;  // empty: the login of the same name
};

struct AlterRoleS : RoleMemberS {  // a role of the current database; its members are users
  AlterRoleS() : RoleMemberS(StmtKind::AlterRole) {}
};

struct DbccS : Stmt {
  DbccS() : Stmt(StmtKind::Dbcc) {}
  std::string command;  // upper case
  std::vector<ExprPtr> args;
  std::string option;   // TRUNCATEONLY / NOTRUNCATE
  std::vector<std::string> with;
};

struct BackupS : Stmt {
  BackupS() : Stmt(StmtKind::Backup) {}
  bool log = false;
  ExprPtr database;  // a name (as a literal) or a variable
  std::vector<ExprPtr> disks;
  std::map<std::string, ExprPtr> options;  // upper-case name → value (null when it has none)
};

enum class RestoreKind { Database, Log, VerifyOnly, HeaderOnly, FileListOnly, LabelOnly };

struct RestoreMove {
  ExprPtr logicalName, physicalName;
};

struct RestoreS : Stmt {
  RestoreS() : Stmt(StmtKind::Restore) {}
  RestoreKind kind = RestoreKind::Database;
  ExprPtr database;  // DATABASE and LOG: a name (as a literal) or a variable
  std::vector<ExprPtr> disks;
  bool recovery = true;  // WITH NORECOVERY: false
  bool replace = false;
  std::vector<RestoreMove> moves;
  ExprPtr file;  // WITH FILE = n: the backup set's position in the file
  ExprPtr stats;
  bool hasStats = false;
  bool checksum = false;  // WITH CHECKSUM: the set's backup checksum is checked, and must be there
  ExprPtr standby;        // WITH STANDBY = undo file: left read-only, ready for the next log backup
};

// REPLICA ON N'server' WITH (…): the options as written, in upper case.
struct ReplicaSpec {
  std::string server;
  std::string endpointUrl;
  std::string availabilityMode;  // SYNCHRONOUS_COMMIT, ASYNCHRONOUS_COMMIT
  std::string failoverMode = "MANUAL";
  std::string seedingMode = "MANUAL";
  std::string allowConnections = "NO";  // SECONDARY_ROLE (ALLOW_CONNECTIONS = …)
};

struct CreateAvailabilityGroupS : Stmt {
  CreateAvailabilityGroupS() : Stmt(StmtKind::CreateAvailabilityGroup) {}
  std::string name;
  std::string clusterType;  // WITH (CLUSTER_TYPE = …), upper case
  std::vector<std::string> databases;
  std::vector<ReplicaSpec> replicas;
};

// ALTER AVAILABILITY GROUP name JOIN WITH (CLUSTER_TYPE = …): a secondary's joining of the group.
struct AlterAvailabilityGroupS : Stmt {
  AlterAvailabilityGroupS() : Stmt(StmtKind::AlterAvailabilityGroup) {}
  std::string name;
  std::string clusterType;
};

struct Batch {
  std::vector<StmtPtr> statements;
};

// A batch that does not parse; nothing of it runs. The message carries the line of the fault.
struct ParseError {
  Message message;
};

}  // namespace standin
