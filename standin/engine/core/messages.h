#pragma once
// The server's messages, each written once: its number, the severity and state it is sent with, and its text,
// whose %ls and %d are filled in order by the arguments. SQL Server sends some of them with another state
// according to where they arise; those variants are listed beside their message.

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/types.h"

namespace standin {

struct MessageKind {
  int number;
  int severity;
  int state;
  const char* text;
};

constexpr MessageKind withState(MessageKind kind, int state) {
  kind.state = state;
  return kind;
}

constexpr MessageKind withSeverity(MessageKind kind, int severity) {
  kind.severity = severity;
  return kind;
}

// One argument of a message: text, or a number written in decimal.
class MessageArg {
 public:
  MessageArg(std::string_view text) : text_(text) {}
  MessageArg(const std::string& text) : text_(text) {}
  MessageArg(const char* text) : text_(text) {}
  template <std::integral T>
  MessageArg(T number) : text_(std::to_string(number)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The message of that kind with its arguments filled in; line 1 until it is sent.
Message message(const MessageKind& kind, std::initializer_list<MessageArg> args = {});

namespace messages {

// ---- syntax and names, found when a batch is parsed
inline constexpr MessageKind SyntaxError{102, 15, 1, "Incorrect syntax near '%ls'."};
inline constexpr MessageKind SyntaxErrorAtKeyword{156, 15, 1, "Incorrect syntax near the keyword '%ls'."};
inline constexpr MessageKind UnclosedQuotation{105, 15, 1, "Unclosed quotation mark after the character string '%ls'."};
inline constexpr MessageKind UnclosedComment{113, 15, 1, "Missing end comment mark '*/'."};
inline constexpr MessageKind NotSupported{40517, 16, 1,
                                          "Keyword or statement option '%ls' is not supported by this server."};
inline constexpr MessageKind UndeclaredVariable{137, 15, 2, "Must declare the scalar variable \"%ls\"."};
inline constexpr MessageKind VariableDeclaredTwice{
    134, 16, 1,
    "The variable name '%ls' has already been declared. Variable names must be unique within a query batch or "
    "stored procedure."};
inline constexpr MessageKind BreakOutsideLoop{135, 15, 1,
                                              "Cannot use a BREAK statement outside the scope of a WHILE statement."};
inline constexpr MessageKind ContinueOutsideLoop{
    136, 15, 1, "Cannot use a CONTINUE statement outside the scope of a WHILE statement."};
inline constexpr MessageKind NestedTooDeeply{
    191, 15, 1,
    "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."};
inline constexpr MessageKind UnknownSetOption{195, 15, 1, "'%ls' is not a recognized SET option."};
inline constexpr MessageKind UnknownFunction{195, 15, 1, "'%ls' is not a recognized built-in function name."};
inline constexpr MessageKind UnknownType{2715, 16, 1, "Column, parameter, or variable #%d: Cannot find data type %ls."};
inline constexpr MessageKind InvalidLength{1001, 16, 1, "Line %d: Length or precision specification %d is invalid."};
inline constexpr MessageKind NumberOutOfRange{
    1007, 15, 1, "The number '%ls' is out of the range for numeric representation (maximum precision 38)."};
inline constexpr MessageKind TypeTooLarge{
    131, 16, 1, "The size (%d) given to the type '%ls' exceeds the maximum allowed for any data type (%d)."};
inline constexpr MessageKind FileNameClauseMissing{1028, 16, 1,
                                                   "The NAME clause is required for this file specification."};
inline constexpr MessageKind FileSizeTooLarge{
    1842, 16, 1,
    "The file size, max size cannot be greater than 2147483647 in units of a page size. The file growth cannot be "
    "greater than 2147483647 in units of both page size and percentage."};
inline constexpr MessageKind IdentifierTooLong{103, 15, 4,
                                               "The identifier that starts with '%ls' is too long. Maximum length is "
                                               "128."};
inline constexpr MessageKind AssignmentWithRetrieval{
    141, 15, 1,
    "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."};

// ---- values and expressions
inline constexpr MessageKind DateConversionFailed{
    241, 16, 1, "Conversion failed when converting date and/or time from character string."};
inline constexpr MessageKind ConversionFailed{
    245, 16, 1, "Conversion failed when converting the %ls value '%ls' to data type %ls."};
inline constexpr MessageKind ConversionNotAllowed{529, 16, 1,
                                                  "Explicit conversion from data type datetime to %ls is not allowed."};
inline constexpr MessageKind IntOverflow{8115, 16, 1,
                                         "Arithmetic overflow error converting expression to data type int."};
inline constexpr MessageKind ArithmeticOverflow = withState(IntOverflow, 2);
inline constexpr MessageKind TypeOverflow{220, 16, 1, "Arithmetic overflow error for data type %ls, value = %ls."};
inline constexpr MessageKind DivideByZero{8134, 16, 1, "Divide by zero error encountered."};
inline constexpr MessageKind InvalidOperand{8117, 16, 1, "Operand data type %ls is invalid for %ls operator."};
inline constexpr MessageKind NotACondition{
    4145, 15, 1, "An expression of non-boolean type specified in a context where a condition is expected."};
inline constexpr MessageKind ArgumentCount{174, 15, 1, "The %ls function requires %d argument(s)."};
inline constexpr MessageKind CoalesceArguments{189, 15, 1, "The coalesce function requires 2 to 254 arguments."};
inline constexpr MessageKind InvalidLengthArgument{536, 16, 1, "Invalid length parameter passed to the %ls function."};
inline constexpr MessageKind InvalidSubstringLength{537, 16, 1,
                                                    "Invalid length parameter passed to the substring function."};
inline constexpr MessageKind WaitforTimeSyntax{148, 15, 1,
                                               "Incorrect time syntax in time string '%ls' used with WAITFOR."};
inline constexpr MessageKind RaiserrorSeverityNeedsLog{
    2754, 16, 1,
    "Error severity levels greater than 18 can only be specified by members of the sysadmin role, using the WITH "
    "LOG option."};
inline constexpr MessageKind RaiserrorNumberUnknown{
    18054, 16, 1,
    "Error %d, severity %d, state %d was raised, but no message with that error number was found in sys.messages. "
    "If error is larger than 50000, make sure the user-defined message is added using sp_addmessage."};

// ---- queries
inline constexpr MessageKind InvalidObject{208, 16, 1, "Invalid object name '%ls'."};
inline constexpr MessageKind InvalidColumn{207, 16, 1, "Invalid column name '%ls'."};
inline constexpr MessageKind UnboundIdentifier{4104, 16, 1, "The multi-part identifier \"%ls\" could not be bound."};
inline constexpr MessageKind NotInAggregate{
    8120, 16, 1,
    "Column '%ls' is invalid in the select list because it is not contained in either an aggregate function or the "
    "GROUP BY clause."};
inline constexpr MessageKind StarInAggregate{8120, 16, 1, "Column '*' is invalid in the select list."};
inline constexpr MessageKind AggregateInWhere{
    147, 15, 1,
    "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a "
    "select list, and the column being aggregated is an outer reference."};
inline constexpr MessageKind SubqueryColumns{
    116, 16, 1,
    "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."};
inline constexpr MessageKind SubqueryRows{
    512, 16, 1,
    "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= , >, >= or "
    "when the subquery is used as an expression."};
inline constexpr MessageKind NoTable{263, 16, 1, "Must specify table to select from."};
inline constexpr MessageKind OrderPosition{
    108, 16, 1, "The ORDER BY position number %d is out of range of the number of items in the select list."};
inline constexpr MessageKind TopNotInteger{1060, 16, 1, "The number of rows in the TOP clause must be an integer."};

// ---- cursors
inline constexpr MessageKind CursorExists{16915, 16, 1, "A cursor with the name '%ls' already exists."};
inline constexpr MessageKind CursorMissing{16916, 16, 1, "A cursor with the name '%ls' does not exist."};
inline constexpr MessageKind CursorAlreadyOpen{16905, 16, 1, "The cursor is already open."};
inline constexpr MessageKind CursorNotOpen{16917, 16, 1, "Cursor is not open."};
inline constexpr MessageKind CursorNotOpenToClose = withState(CursorNotOpen, 2);
inline constexpr MessageKind FetchForwardOnly{16911, 16, 1,
                                              "fetch: The fetch type %ls cannot be used with forward only cursors."};
inline constexpr MessageKind FetchIntoCount{
    16924, 16, 1,
    "Cursorfetch: The number of variables declared in the INTO list must match that of selected columns."};

// ---- procedures and dynamic SQL
inline constexpr MessageKind ProcedureMissing{2812, 16, 62, "Could not find stored procedure '%ls'."};
inline constexpr MessageKind ParameterMissing{201, 16, 1,
                                              "Procedure or function '%ls' expects parameter '%ls', which was not "
                                              "supplied."};
inline constexpr MessageKind ParameterType{214, 16, 1, "Procedure expects parameter '%ls' of type '%ls'."};
inline constexpr MessageKind NestingLevelExceeded{
    217, 16, 1, "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit %d)."};
inline constexpr MessageKind TooManyArguments{8144, 16, 1,
                                              "Procedure or function %ls has too many arguments specified."};
inline constexpr MessageKind NotAParameter{8145, 16, 1, "%ls is not a parameter for procedure %ls."};
inline constexpr MessageKind ParameterNotOutput{
    8162, 16, 1,
    "The formal parameter \"%ls\" was not declared as an OUTPUT parameter, but the actual parameter passed in "
    "requested output."};
inline constexpr MessageKind OutputConstant{179, 16, 1,
                                            "Cannot use the OUTPUT option when passing a constant to a stored "
                                            "procedure."};
inline constexpr MessageKind ParameterNotSupplied{
    8178, 16, 1, "The parameterized query '(%ls)%ls' expects the parameter '%ls', which was not supplied."};

// ---- databases
inline constexpr MessageKind DatabaseMissing{911, 16, 1,
                                             "Database '%ls' does not exist. Make sure that the name is entered "
                                             "correctly."};
inline constexpr MessageKind DatabaseOffline{942, 14, 4, "Database '%ls' cannot be opened because it is offline."};
inline constexpr MessageKind DatabaseRestoring{927, 14, 2,
                                               "Database '%ls' cannot be opened. It is in the middle of a restore."};
inline constexpr MessageKind DatabaseSingleUser{
    924, 14, 1, "Database '%ls' is already open and can only have one user at a time."};
inline constexpr MessageKind DatabaseNoAccess{
    916, 14, 1,
    "The server principal \"%ls\" is not able to access the database \"%ls\" under the current security context."};
inline constexpr MessageKind DatabaseChanged{5701, 0, 1, "Changed database context to '%ls'."};
inline constexpr MessageKind DatabaseChangedAtLogin = withState(DatabaseChanged, 2);

// ---- the login and the requests of the protocol
inline constexpr MessageKind LanguageChanged{5703, 0, 1, "Changed language setting to %ls."};
inline constexpr MessageKind UntrustedLogin{
    18452, 14, 1,
    "Login failed. The login is from an untrusted domain and cannot be used with Integrated authentication."};
inline constexpr MessageKind LoginFailed{18456, 14, 1, "Login failed for user '%ls'."};
// The client sees these two as they are; a disabled login sees LoginFailed, as for a wrong password, and only the
// server's own log would tell the reason (18470).
inline constexpr MessageKind PasswordMustChange{
    18488, 14, 1, "Login failed for user '%ls'. Reason: The password of the account must be changed."};
inline constexpr MessageKind DefaultDatabaseRefused{4064, 11, 1, "Cannot open user default database. Login failed."};
inline constexpr MessageKind LoginDatabaseRefused{4060, 11, 1,
                                                  "Cannot open database \"%ls\" requested by the login. The login "
                                                  "failed."};
inline constexpr MessageKind RpcNotSupported{
    40517, 16, 1, "Remote procedure calls (%ls) are not supported by this server; send the statement as a SQL batch."};
// A fault of the stand-in itself: its cause goes to the server's standard error, never to the client.
inline constexpr MessageKind BatchFailedInside{50000, 16, 1, "The batch failed inside the server."};
inline constexpr MessageKind AlterDenied{
    5011, 14, 9,
    "User does not have permission to alter database '%ls', the database does not exist, or the database is not in "
    "a state that allows access checks."};
inline constexpr MessageKind AlterDeniedMissing = withState(AlterDenied, 5);
inline constexpr MessageKind AlterDeniedOffline = withState(AlterDenied, 7);
inline constexpr MessageKind AlterFailed{5069, 16, 1, "ALTER DATABASE statement failed."};
inline constexpr MessageKind OptionNotSettable{5058, 16, 1, "Option '%ls' cannot be set in database '%ls'."};
inline constexpr MessageKind NotWritable{
    5004, 16, 1,
    "To use ALTER DATABASE, the database must be in a writable state in which a checkpoint can be executed."};
inline constexpr MessageKind AlterWhileRestoring{5052, 16, 1,
                                                 "ALTER DATABASE is not permitted while a database is in the Restoring "
                                                 "state."};
inline constexpr MessageKind AlterWhileSingleUserInUse{
    5064, 16, 1,
    "Changes to the state or options of database '%ls' cannot be made at this time. The database is in single-user "
    "mode, and a user is currently connected to it."};
inline constexpr MessageKind NotOnSnapshot{5093, 16, 1, "The operation cannot be performed on a database snapshot."};
inline constexpr MessageKind DatabaseInUseByOthers{
    5070, 16, 2, "Database state cannot be changed while other users are using the database '%ls'"};
inline constexpr MessageKind FileNameInUse{1828, 16, 3,
                                           "The logical file name \"%ls\" is already in use. Choose a different name."};
inline constexpr MessageKind PermissionDenied{262, 14, 1, "%ls permission denied in database '%ls'."};
inline constexpr MessageKind DatabaseExists{1801, 16, 3,
                                            "Database '%ls' already exists. Choose a different database name."};
inline constexpr MessageKind DropMissing{
    3701, 11, 1, "Cannot drop the database '%ls', because it does not exist or you do not have permission."};
inline constexpr MessageKind DropDenied = withSeverity(DropMissing, 14);
inline constexpr MessageKind DropSourceOfSnapshot{
    3709, 16, 2, "Cannot drop the database while the database snapshot \"%ls\" refers to it. Drop that database first."};
inline constexpr MessageKind SnapshotFileMissing{
    5127, 16, 1, "All files must be specified for database snapshot creation. Missing the file \"%ls\"."};
inline constexpr MessageKind SnapshotFileUnknown{5014, 16, 2, "The file '%ls' does not exist in database '%ls'."};
inline constexpr MessageKind DropSystemDatabase{3708, 16, 1,
                                                "Cannot drop the database '%ls' because it is a system database."};
inline constexpr MessageKind DatabaseInUse{3702, 16, 4, "Cannot drop database \"%ls\" because it is currently in use."};
inline constexpr MessageKind StateNotSaved{3624, 20, 1, "The server could not save its state: %ls"};

// ---- principals and rights
inline constexpr MessageKind ActionDenied{15247, 16, 1, "User does not have permission to perform this action."};
inline constexpr MessageKind PrincipalExists{15025, 16, 2, "The server principal '%ls' already exists."};
inline constexpr MessageKind PrincipalMissing{
    15151, 16, 1, "Cannot %ls the %ls '%ls', because it does not exist or you do not have permission."};
inline constexpr MessageKind UserExists{15023, 16, 1,
                                        "User, group, or role '%ls' already exists in the current database."};
inline constexpr MessageKind LoginMissing{15007, 16, 1, "'%ls' is not a valid login or you do not have permission."};
inline constexpr MessageKind LoginHasUser{15063, 16, 1,
                                          "The login already has an account under a different user name."};
inline constexpr MessageKind InvalidWindowsName{
    15407, 16, 1, "'%ls' is not a valid Windows NT name. Give the complete name: <domain\\username>."};
inline constexpr MessageKind SpecialPrincipal{15405, 16, 1, "Cannot use the special principal '%ls'."};
inline constexpr MessageKind LoginInUse{15434, 16, 1, "Could not drop login '%ls' as the user is currently logged in."};
// CREATE LOGIN's and ALTER LOGIN's refusals of their options.
inline constexpr MessageKind WindowsLoginParameter{15080, 16, 1, "Cannot use parameter %ls for a Windows login."};
inline constexpr MessageKind ExpirationNeedsPolicy{15122, 16, 1,
                                                   "The CHECK_EXPIRATION option cannot be used when CHECK_POLICY is OFF."};
inline constexpr MessageKind MustChangeNeedsPolicy{
    15128, 16, 1, "The CHECK_POLICY and CHECK_EXPIRATION options cannot be turned OFF when MUST_CHANGE is ON."};
inline constexpr MessageKind DefaultDatabaseMissing{
    15010, 16, 1,
    "The database '%ls' does not exist. Supply a valid database name. To see available databases, use sys.databases."};
// The number is the closest one known for an unknown language name; its text is the one sp_defaultlanguage's
// refusal has been seen with.
inline constexpr MessageKind LanguageMissing{15033, 16, 1, "'%ls' is not a valid official language name."};
inline constexpr MessageKind SelectDenied{
    229, 14, 5, "The SELECT permission was denied on the object '%ls', database '%ls', schema '%ls'."};
// A server-scoped dynamic management view read without VIEW SERVER STATE: the denial, then its companion.
inline constexpr MessageKind ServerStateDenied{
    300, 14, 1, "VIEW SERVER STATE permission was denied on object 'server', database 'master'."};
inline constexpr MessageKind NoPermission{297, 16, 1, "The user does not have permission to perform this action."};
// A GRANT by a login that does not hold the permission with GRANT OPTION, nor CONTROL SERVER.
inline constexpr MessageKind GrantorLacksPermission{4613, 16, 1, "Grantor does not have GRANT permission."};

// ---- DBCC
inline constexpr MessageKind DbccCompleted{
    2528, 10, 1, "DBCC execution completed. If DBCC printed error messages, contact your system administrator."};
inline constexpr MessageKind DbccDenied{2571, 14, 3, "User '%ls' does not have permission to run DBCC %ls."};
inline constexpr MessageKind DbccParameterCount{2583, 16, 3,
                                                "An incorrect number of parameters was given to the DBCC statement."};
inline constexpr MessageKind DbccDatabaseMissing{
    2520, 16, 1,
    "Could not find database '%ls'. The database either does not exist, or was dropped before a statement tried to "
    "use it. Verify if the database exists by querying the sys.databases catalog view."};
// DBCC CHECKDB of a damaged page: the page could not be processed (8928), the test it failed (8939), then the
// counts, of the table (8990) and of the database (8989), and the repair level (8958), which come at severity 10
// as CHECKDB's summary lines do. The object, index and partition numbers are those of a user table of the
// stand-in's choosing; the test named is the one SQL Server gives for a page whose checksum no longer matches.
inline constexpr MessageKind CheckdbPageNotProcessed{
    8928, 16, 1,
    "Object ID %d, index ID %d, partition ID %ls, alloc unit ID %ls (type In-row data): Page (1:%d) could not be "
    "processed.  See other errors for details."};
inline constexpr MessageKind CheckdbTestFailed{
    8939, 16, 98,
    "Table error: Object ID %d, index ID %d, partition ID %ls, alloc unit ID %ls (type In-row data), page (1:%d). "
    "Test (IS_OFF (BUF_IOERR, pBUF->bstat)) failed. Values are 133129 and -4."};
inline constexpr MessageKind CheckdbTableSummary{
    8990, 10, 1, "CHECKDB found %d allocation errors and %d consistency errors in table '%ls' (object ID %d)."};
inline constexpr MessageKind CheckdbSummary{
    8989, 10, 1, "CHECKDB found %d allocation errors and %d consistency errors in database '%ls'."};
inline constexpr MessageKind CheckdbRepairLevel{
    8958, 10, 1, "%ls is the minimum repair level for the errors found by DBCC CHECKDB (%ls)."};
inline constexpr MessageKind FileMissing{
    8985, 16, 1,
    "Could not locate file '%ls' for database '%ls' in sys.database_files. The file either does not exist, or was "
    "dropped."};
inline constexpr MessageKind DatabaseReadOnly{3906, 16, 1,
                                              "Failed to update database \"%ls\" because the database is read-only."};

// ---- BACKUP
inline constexpr MessageKind BackupTerminated{3013, 16, 1, "%ls is terminating abnormally."};
inline constexpr MessageKind BackupOptionsNotSupported{
    3032, 16, 2,
    "One or more of the options (%ls) are not supported for this statement. Review the documentation for supported "
    "options."};
inline constexpr MessageKind BackupOfTempdb{3147, 16, 3,
                                            "Backup and restore operations are not allowed on database tempdb."};
inline constexpr MessageKind MasterLogBackup{4212, 16, 1,
                                             "Cannot back up the log of the master database. Use BACKUP DATABASE "
                                             "instead."};
inline constexpr MessageKind LogBackupInSimple{
    4208, 16, 1,
    "The statement %ls is not allowed while the recovery model is SIMPLE. Use BACKUP DATABASE or change the recovery "
    "model using ALTER DATABASE."};
inline constexpr MessageKind NoDatabaseBackup{
    4214, 16, 1, "BACKUP LOG cannot be performed because there is no current database backup."};
inline constexpr MessageKind MasterDifferential{
    3024, 16, 0,
    "You can only perform a full backup of the master database. Use BACKUP DATABASE to back up the entire master "
    "database."};
inline constexpr MessageKind NoDifferentialBase{
    3035, 16, 1,
    "Cannot perform a differential backup for database \"%ls\", because a current database backup does not exist. "
    "Perform a full database backup by reissuing BACKUP DATABASE, omitting the WITH DIFFERENTIAL option."};
inline constexpr MessageKind EmptyDeviceName{
    3044, 16, 2, "Invalid zero-length device name. Reissue the BACKUP statement with a valid device name."};
inline constexpr MessageKind DeviceNameTooLong{
    3057, 16, 1,
    "The length of device name provided exceeds supported limit (maximum length is:%d). Reissue the BACKUP "
    "statement with a valid device name."};
inline constexpr MessageKind DeviceNotOpened{3201, 16, 1,
                                             "Cannot open backup device '%ls'. Operating system error %ls."};
inline constexpr MessageKind PercentProcessed{3211, 10, 1, "%d percent processed."};
inline constexpr MessageKind BackupOfSnapshot{3002, 16, 1, "Cannot BACKUP or RESTORE a database snapshot."};
inline constexpr MessageKind BackupInEmergency{
    3033, 16, 1, "BACKUP DATABASE cannot be used on a database opened in emergency mode."};
inline constexpr MessageKind LogBackupOfReadOnly{
    4217, 10, 1,
    "BACKUP LOG cannot modify the database because the database is read-only. The backup will continue, although "
    "subsequent backups will duplicate the work of this backup."};
inline constexpr MessageKind MediaFamilyMalformed{
    3241, 16, 1,
    "The media family on device '%ls' is incorrectly formed. SQL Server cannot process this media family."};

// ---- RESTORE, which ends a refusal with 3013 as BACKUP does: "RESTORE DATABASE is terminating abnormally."
inline constexpr MessageKind RestoreDenied{3110, 14, 1, "User does not have permission to RESTORE database '%ls'."};
inline constexpr MessageKind BackupSetKindWrong{
    3135, 16, 2, "The backup set in file '%ls' was created by %ls and cannot be used for this restore operation."};
inline constexpr MessageKind DifferentialBaseNotRestored{
    3136, 16, 1,
    "This differential backup cannot be restored because the database has not been restored to the correct earlier "
    "state."};
inline constexpr MessageKind NothingToRollForward{
    3117, 16, 4, "The log or differential backup cannot be restored because no files are ready to rollforward."};
inline constexpr MessageKind LogTooRecent{
    4305, 16, 1,
    "The log in this backup set begins at LSN %ls, which is too recent to apply to the database. An earlier log "
    "backup that includes LSN %ls can be restored."};
inline constexpr MessageKind LogTooEarly{
    4326, 16, 1,
    "The log in this backup set terminates at LSN %ls, which is too early to apply to the database. A more recent "
    "log backup that includes LSN %ls can be restored."};
inline constexpr MessageKind OtherDatabasesBackup{
    3154, 16, 4, "The backup set holds a backup of a database other than the existing '%ls' database."};
inline constexpr MessageKind RestoreNeedsExclusiveUse{
    3101, 16, 1, "Exclusive access could not be obtained because the database is in use."};
inline constexpr MessageKind RestoreInUseByThisSession{
    3102, 16, 1,
    "RESTORE cannot process database '%ls' because it is in use by this session. It is recommended that the master "
    "database be used when performing this operation."};
inline constexpr MessageKind RestoreOfMaster{
    3108, 16, 1,
    "To restore the master database, the server must be running in single-user mode. For information on starting "
    "in single-user mode, see \"How to: Start an Instance of SQL Server (sqlservr.exe)\" in Books Online."};
inline constexpr MessageKind FileInUse{1834, 16, 1,
                                       "The file '%ls' cannot be overwritten.  It is being used by database '%ls'."};
inline constexpr MessageKind FileCannotBeRestored{
    3156, 16, 4, "File '%ls' cannot be restored to '%ls'. Use WITH MOVE to identify a valid location for the file."};
inline constexpr MessageKind RestorePlanProblems{
    3119, 16, 1, "Problems were identified while planning for the RESTORE statement. Previous messages provide details."};
inline constexpr MessageKind LogicalFileNotInBackup{
    3234, 16, 2,
    "Logical file '%ls' is not part of database '%ls'. Use RESTORE FILELISTONLY to list the logical file names."};
inline constexpr MessageKind BackupSetMissing{4038, 16, 1, "Cannot find file ID %d on device '%ls'."};
inline constexpr MessageKind BackupSetValid{3262, 10, 1, "The backup set on file %d is valid."};
// A set whose backup checksum no longer matches its bytes. Which of 3189 and 3183 SQL Server sends for a changed
// byte depends on where the byte lies; the stand-in, which cannot tell a page from its header, gives 3189.
inline constexpr MessageKind BackupSetDamaged{3189, 16, 1, "Damage to the backup set was detected."};
inline constexpr MessageKind ChecksumNotInSet{
    3187, 16, 1,
    "RESTORE WITH CHECKSUM cannot be specified because the backup set does not contain checksum information."};
inline constexpr MessageKind BackupPageError{3043, 16, 1,
                                             "BACKUP '%ls' detected an error on page (%d:%d) in file '%ls'."};
inline constexpr MessageKind PagesProcessed{4035, 10, 1,
                                            "Processed %d pages for database '%ls', file '%ls' on file %d."};
inline constexpr MessageKind BackupSucceeded{3014, 10, 1,
                                             "%ls successfully processed %d pages in %ls seconds (%ls MB/sec)."};

}  // namespace messages
}  // namespace standin
