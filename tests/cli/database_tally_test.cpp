// The count of databases done and refused, from message streams as SQL Server sends them for the two batches.

#include "cli/database_tally.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <vector>

using cli::Batch;
using cli::DatabaseTally;
using cli::tallyDatabases;
using dataaccess::ServerMessage;

namespace {

ServerMessage info(int number, const char* text) { return {number, QStringLiteral("01000"), QString::fromUtf8(text), false}; }
ServerMessage error(int number, const char* text) { return {number, QStringLiteral("42000"), QString::fromUtf8(text), true}; }

ServerMessage processed(const char* database, const char* file) {
  return info(4035, (std::string("Processed 8 pages for database '") + database + "', file '" + file + "' on file 1.")
                        .c_str());
}
const ServerMessage BackupDone = info(3014, "BACKUP DATABASE successfully processed 16 pages in 0.010 seconds (12.5 MB/sec).");
const ServerMessage LogDone = info(3014, "BACKUP LOG successfully processed 1 pages in 0.010 seconds (0.781 MB/sec).");
const ServerMessage LogTerminated = error(3013, "BACKUP LOG is terminating abnormally.");
ServerMessage changedTo(const char* database) {
  return info(5701, (std::string("Changed database context to '") + database + "'.").c_str());
}
const ServerMessage DbccDone =
    info(2528, "DBCC execution completed. If DBCC printed error messages, contact your system administrator.");

struct Case : testsupport::NamedCase {
  Batch batch;
  QStringList names;
  std::vector<ServerMessage> messages;
  DatabaseTally expected;
};

class Tally : public testing::TestWithParam<Case> {};

TEST_P(Tally, CountsEachDatabaseOnce) {
  const Case& c = GetParam();
  EXPECT_EQ(tallyDatabases(c.batch, c.names, c.messages), c.expected);
}

const QStringList Abc{"a", "b", "c"};

INSTANTIATE_TEST_SUITE_P(
    Messages, Tally,
    testing::Values(
        Case{"backup_of_two", Batch::Backup, {"alpha", "beta"},
             {processed("alpha", "alpha_data"), processed("alpha", "alpha_log"), BackupDone,
              processed("beta", "beta_data"), processed("beta", "beta_log"), BackupDone},
             {2, 0, 0}},
        // 4208 names no database: the message after the first database's 3014 begins the second one's run.
        Case{"log_backup_refused_without_a_name_in_the_middle", Batch::Backup, Abc,
             {processed("a", "a_log"), LogDone,
              error(4208, "The statement BACKUP LOG is not allowed while the recovery model is SIMPLE. Use BACKUP "
                          "DATABASE or change the recovery model using ALTER DATABASE."),
              LogTerminated, processed("c", "c_log"), LogDone},
             {2, 1, 0}},
        Case{"two_unnamed_refusals_in_a_row", Batch::Backup, Abc,
             {error(4214, "BACKUP LOG cannot be performed because there is no current database backup."), LogTerminated,
              error(4214, "BACKUP LOG cannot be performed because there is no current database backup."), LogTerminated,
              processed("c", "c_log"), LogDone},
             {1, 2, 0}},
        Case{"backup_refused_with_the_database_named", Batch::Backup, {"a", "b"},
             {error(262, "BACKUP DATABASE permission denied in database 'a'."),
              error(3013, "BACKUP DATABASE is terminating abnormally."), processed("b", "b_data"), BackupDone},
             {1, 1, 0}},
        // A file name or a login that is also the name of one of the databases does not make a run of its own.
        Case{"names_of_files_and_logins_are_not_databases", Batch::Backup, {"a", "a_log", "clerk"},
             {processed("a", "a_log"), LogDone, processed("a_log", "x_log"), LogDone,
              error(916, "The server principal \"clerk\" is not able to access the database \"clerk\" under the "
                         "current security context."),
              LogTerminated},
             {2, 1, 0}},
        // The server names a database as its catalog holds it; names compare as the server compares them.
        Case{"names_compare_without_case_and_may_hold_quotes", Batch::Backup, {"o'neil", "销售库"},
             {processed("O'Neil", "O'Neil_data"), BackupDone, processed("销售库", "销售库_data"), BackupDone}, {2, 0, 0}},
        Case{"the_longest_name_wins_where_one_is_the_start_of_another", Batch::LogCleanup, {"a", "a'b"},
             {changedTo("a"), DbccDone, changedTo("a'b"), DbccDone}, {2, 0, 0}},
        Case{"cleanup_of_two", Batch::LogCleanup, {"a", "b"},
             {changedTo("a"), DbccDone, changedTo("b"), DbccDone}, {2, 0, 0}},
        // An offline database refuses the reading of its files; the rest of its statements come to nothing.
        Case{"cleanup_with_an_offline_database_between_two", Batch::LogCleanup, Abc,
             {changedTo("a"), DbccDone, error(942, "Database 'b' cannot be opened because it is offline."),
              changedTo("c"), DbccDone},
             {2, 1, 0}},
        // A login that may read the database but not alter it: every refusal of the database is one refusal.
        Case{"cleanup_refused_in_several_statements_of_one_database", Batch::LogCleanup, {"msdb", "z"},
             {error(5011, "User does not have permission to alter database 'msdb', the database does not exist, or "
                          "the database is not in a state that allows access checks."),
              error(5069, "ALTER DATABASE statement failed."), changedTo("msdb"),
              error(2571, "User 'clerk' does not have permission to run DBCC SHRINKFILE."),
              error(5011, "User does not have permission to alter database 'msdb', the database does not exist, or "
                          "the database is not in a state that allows access checks."),
              changedTo("z"), DbccDone},
             {1, 1, 0}},
        // A time-out is the driver's error, without a server number: the database it struck is not done, nor
        // refused, and those after it sent nothing.
        Case{"cancelled_by_a_time_out", Batch::Backup, Abc,
             {processed("a", "a_data"), BackupDone, {0, QStringLiteral("HYT00"), QStringLiteral("Timeout expired"), true},
              {0, QStringLiteral("HY008"), QStringLiteral("Operation was cancelled"), true}},
             {1, 0, 2}},
        // The batch passes over a name that the server has no database of.
        Case{"a_database_the_server_does_not_have", Batch::LogCleanup, {"a", "gone", "A"},
             {changedTo("a"), DbccDone}, {1, 0, 1}},
        Case{"nothing_sent", Batch::LogCleanup, Abc, {}, {0, 0, 3}}),
    testsupport::caseName);

}  // namespace
