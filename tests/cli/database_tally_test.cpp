// The count of databases done and refused, the refused ones with their errors, and the names the server has no
// database of, from message streams as SQL Server sends them for the two batches.

#include "cli/database_tally.h"
#include "text/unicode.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace cli {
// Shown when a tally differs from the one expected.
void PrintTo(const DatabaseTally& t, std::ostream* out) {
  *out << t.done << " done, " << t.refused << " refused, " << t.neither << " neither";
  for (const auto& r : t.refusals) *out << "; '" << r.name.toStdString() << "' " << r.number << " " << r.text.toStdString();
  *out << "; not found: " << t.notFound.join(u',').toStdString();
}
}  // namespace cli

using cli::Batch;
using cli::DatabaseTally;
using cli::RefusedDatabase;
using cli::tallyDatabases;
using dataaccess::ServerMessage;

namespace {

ServerMessage info(int number, const char* text) { return {number, u"01000", text::fromUtf8(text), false}; }
ServerMessage error(int number, const char* text) { return {number, u"42000", text::fromUtf8(text), true}; }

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
  std::optional<dataaccess::Error> failed;  // the execution's error
};

class Tally : public testing::TestWithParam<Case> {};

TEST_P(Tally, CountsEachDatabaseOnceAndNamesTheRefusedOnes) {
  const Case& c = GetParam();
  EXPECT_EQ(tallyDatabases(c.batch, c.names, c.messages, c.failed), c.expected);
}

const QStringList Abc{"a", "b", "c"};
const char* const InSimple = "The statement BACKUP LOG is not allowed while the recovery model is SIMPLE. Use BACKUP "
                             "DATABASE or change the recovery model using ALTER DATABASE.";
const char* const NoChain = "BACKUP LOG cannot be performed because there is no current database backup.";
const char* const NotWritable =
    "To use ALTER DATABASE, the database must be in a writable state in which a checkpoint can be executed.";
const ServerMessage AlterFailed = error(5069, "ALTER DATABASE statement failed.");
ServerMessage offline(const char* database) {
  return error(942, (std::string("Database '") + database + "' cannot be opened because it is offline.").c_str());
}
ServerMessage noLogFile(const char* database) {
  return error(50000, (std::string("The log file of database '") + database + "' could not be found.").c_str());
}
RefusedDatabase refused(const char* name, int number, const char* text) {
  return {QString::fromUtf8(name), number, QString::fromUtf8(text)};
}
// A refusal as the data-access layer raises it: the server's text without its full stop.
dataaccess::Error raised(const ServerMessage& refusal) {
  return dataaccess::Error(refusal.text.substr(0, refusal.text.size() - 1), refusal.sqlState, refusal.number);
}
const dataaccess::Error TimedOut(u"Timeout expired", u"HYT00");

INSTANTIATE_TEST_SUITE_P(
    Messages, Tally,
    testing::Values(
        Case{"backup_of_two", Batch::Backup, {"alpha", "beta"},
             {processed("alpha", "alpha_data"), processed("alpha", "alpha_log"), BackupDone,
              processed("beta", "beta_data"), processed("beta", "beta_log"), BackupDone},
             {2, 0, 0, {}, {}}, std::nullopt},
        // 4208 names no database: the message after the first database's 3014 begins the second one's run, and
        // b is the one name between the named runs around it.
        Case{"log_backup_refused_without_a_name_in_the_middle", Batch::Backup, Abc,
             {processed("a", "a_log"), LogDone, error(4208, InSimple), LogTerminated, processed("c", "c_log"),
              LogDone},
             {2, 1, 0, {refused("b", 4208, InSimple)}, {}}, std::nullopt},
        Case{"two_unnamed_refusals_in_a_row", Batch::Backup, {"c", "B", "a"},
             {error(4214, NoChain), LogTerminated, error(4214, NoChain), LogTerminated, processed("c", "c_log"),
              LogDone},
             {1, 2, 0, {refused("a", 4214, NoChain), refused("B", 4214, NoChain)}, {}}, std::nullopt},
        // Which of two names the server has no database of cannot be told: the refused one stays unnamed.
        Case{"unnamed_refusal_beside_a_name_the_server_lacks", Batch::Backup, Abc,
             {error(4214, NoChain), LogTerminated, processed("c", "c_log"), LogDone},
             {1, 1, 1, {refused("", 4214, NoChain)}, {}}, std::nullopt},
        Case{"backup_refused_with_the_database_named", Batch::Backup, {"a", "b"},
             {error(262, "BACKUP DATABASE permission denied in database 'a'."),
              error(3013, "BACKUP DATABASE is terminating abnormally."), processed("b", "b_data"), BackupDone},
             {1, 1, 0, {refused("a", 262, "BACKUP DATABASE permission denied in database 'a'.")}, {}}, std::nullopt},
        // A file name or a login that is also the name of one of the databases does not make a run of its own.
        Case{"names_of_files_and_logins_are_not_databases", Batch::Backup, {"a", "a_log", "clerk"},
             {processed("a", "a_log"), LogDone, processed("a_log", "x_log"), LogDone,
              error(916, "The server principal \"clerk\" is not able to access the database \"clerk\" under the "
                         "current security context."),
              LogTerminated},
             {2, 1, 0,
              {refused("clerk", 916,
                       "The server principal \"clerk\" is not able to access the database \"clerk\" under the current "
                       "security context.")}, {}}, std::nullopt},
        // The server names a database as its catalog holds it; names compare as the server compares them.
        Case{"names_compare_without_case_and_may_hold_quotes", Batch::Backup, {"o'neil", "销售库"},
             {processed("O'Neil", "O'Neil_data"), BackupDone, processed("销售库", "销售库_data"), BackupDone},
             {2, 0, 0, {}, {}}, std::nullopt},
        Case{"the_longest_name_wins_where_one_is_the_start_of_another", Batch::LogCleanup, {"a", "a'b"},
             {changedTo("a"), DbccDone, changedTo("a'b"), DbccDone}, {2, 0, 0, {}, {}}, std::nullopt},
        Case{"cleanup_of_two", Batch::LogCleanup, {"a", "b"},
             {changedTo("a"), DbccDone, changedTo("b"), DbccDone}, {2, 0, 0, {}, {}}, std::nullopt},
        // An offline database refuses the reading of its files, and the batch refuses it for want of a log file.
        Case{"cleanup_with_an_offline_database_between_two", Batch::LogCleanup, Abc,
             {changedTo("a"), DbccDone, offline("b"), noLogFile("b"), changedTo("c"), DbccDone},
             {2, 1, 0, {refused("b", 942, "Database 'b' cannot be opened because it is offline.")}, {}}, std::nullopt},
        // A read-only database refuses ALTER DATABASE before anything names it: the DBCC's 2528 ended the database
        // before, so the refusal begins a run of its own.
        Case{"cleanup_with_a_read_only_database_after_a_done_one", Batch::LogCleanup, {"a", "b"},
             {changedTo("a"), DbccDone, error(5004, NotWritable), AlterFailed, error(5004, NotWritable), AlterFailed,
              changedTo("b"), error(3906, "Failed to update database \"b\" because the database is read-only."),
              error(5004, NotWritable), AlterFailed},
             {1, 1, 0, {refused("b", 5004, NotWritable)}, {}}, std::nullopt},
        // The batch's own refusal ends its database: what follows is the next one's, named or not.
        Case{"cleanup_of_a_snapshot_then_a_read_only_database", Batch::LogCleanup, {"a_snap", "b_read_only"},
             {noLogFile("a_snap"), error(5004, NotWritable), AlterFailed, changedTo("b_read_only")},
             {0, 2, 0,
              {refused("a_snap", 50000, "The log file of database 'a_snap' could not be found."),
               refused("b_read_only", 5004, NotWritable)}, {}}, std::nullopt},
        // A login that may read the database but not alter it: every refusal of the database is one refusal.
        Case{"cleanup_refused_in_several_statements_of_one_database", Batch::LogCleanup, {"msdb", "z"},
             {error(5011, "User does not have permission to alter database 'msdb', the database does not exist, or "
                          "the database is not in a state that allows access checks."),
              AlterFailed, changedTo("msdb"),
              error(2571, "User 'clerk' does not have permission to run DBCC SHRINKFILE."),
              error(5011, "User does not have permission to alter database 'msdb', the database does not exist, or "
                          "the database is not in a state that allows access checks."),
              changedTo("z"), DbccDone},
             {1, 1, 0,
              {refused("msdb", 5011,
                       "User does not have permission to alter database 'msdb', the database does not exist, or the "
                       "database is not in a state that allows access checks.")}, {}}, std::nullopt},
        // The DBCC may run to its end in a database whose ALTER DATABASE was refused: the database is refused.
        Case{"refused_then_shrunk", Batch::LogCleanup, {"a"},
             {error(5011, "User does not have permission to alter database 'a', the database does not exist, or the "
                          "database is not in a state that allows access checks."),
              AlterFailed, changedTo("a"), DbccDone},
             {0, 1, 0,
              {refused("a", 5011,
                       "User does not have permission to alter database 'a', the database does not exist, or the "
                       "database is not in a state that allows access checks.")}, {}}, std::nullopt},
        // A time-out is the driver's error, without a server number: the database it struck is not done, nor
        // refused, and those after it sent nothing.
        Case{"cancelled_by_a_time_out", Batch::Backup, Abc,
             {processed("a", "a_data"), BackupDone, {0, u"HYT00", u"Timeout expired", true},
              {0, u"HY008", u"Operation was cancelled", true}},
             {1, 0, 2, {}, {}},
             TimedOut},
        // The batch passes over a name that the server has no database of.
        Case{"a_database_the_server_does_not_have", Batch::LogCleanup, {"a", "gone", "A"},
             {changedTo("a"), DbccDone}, {1, 0, 0, {}, {"gone"}}, std::nullopt},
        Case{"nothing_sent", Batch::LogCleanup, Abc, {}, {0, 0, 0, {}, Abc}, std::nullopt},
        // The refusal of the first is the execution's error, raised after the batch ran to its end: the missing
        // name after it is not found, and the refusal is the offline database's alone.
        Case{"a_missing_name_after_an_offline_database", Batch::LogCleanup, {"offdb", "nosuchdb", "qa"},
             {offline("offdb"), noLogFile("offdb"), changedTo("qa"), DbccDone},
             {1, 1, 0, {refused("offdb", 942, "Database 'offdb' cannot be opened because it is offline.")}, {"nosuchdb"}},
             raised(offline("offdb"))},
        Case{"a_missing_name_between_two_refused_backups", Batch::Backup, Abc,
             {offline("a"), error(3013, "BACKUP DATABASE is terminating abnormally."), offline("c"),
              error(3013, "BACKUP DATABASE is terminating abnormally.")},
             {0, 2, 0,
              {refused("a", 942, "Database 'a' cannot be opened because it is offline."),
               refused("c", 942, "Database 'c' cannot be opened because it is offline.")},
              {"b"}},
             raised(offline("a"))},
        // A batch cut short says nothing of the names it did not come to: not run, not missing.
        Case{"names_after_a_time_out_are_not_run", Batch::LogCleanup, {"a", "b"},
             {changedTo("a"), {0, u"HYT00", u"Timeout expired", true}}, {0, 0, 2, {}, {}}, TimedOut},
        // The server names a database as its catalog holds it, which compares equal without case and trailing
        // blanks; a name the server has none of beside them is still missing.
        Case{"names_given_back_in_another_case", Batch::LogCleanup, {"SALES", "stock  ", "Stocks"},
             {changedTo("sales"), DbccDone, changedTo("Stock"), DbccDone},
             {2, 0, 0, {}, {"Stocks"}}, std::nullopt}),
    testsupport::caseName);

}  // namespace

namespace {

using cli::DatabaseResult;
using cli::DatabaseRuns;
using cli::Outcome;

QDateTime at(int second) { return QDateTime::fromSecsSinceEpoch(1700000000 + second, Qt::UTC); }

struct Settled {
  std::string name;
  Outcome outcome;
  int start;  // seconds after at(0)
  int end;
  bool operator==(const Settled&) const = default;
};

std::vector<Settled> settled(const std::vector<DatabaseResult>& results) {
  std::vector<Settled> out;
  for (const auto& r : results)
    out.push_back({r.name.toStdString(), r.outcome, int(at(0).secsTo(r.start)), int(at(0).secsTo(r.end))});
  return out;
}

// A database's result comes with the sign of its end, not with the next database's first message; an unnamed
// refusal waits for the named run after it, which tells which database it was; what the batch never reached comes
// at its end.
TEST(DatabaseRuns, SettleEachDatabaseAsSoonAsItsMessagesTellItsOutcome) {
  DatabaseRuns runs(Batch::Backup, {"a", "b", "c", "d"}, at(0));
  EXPECT_EQ(settled(runs.take(processed("a", "a_log"), at(1))), std::vector<Settled>{});
  EXPECT_EQ(settled(runs.take(LogDone, at(2))), (std::vector<Settled>{{"a", Outcome::Done, 0, 2}}));
  EXPECT_EQ(settled(runs.take(error(4208, InSimple), at(3))), std::vector<Settled>{});
  EXPECT_EQ(settled(runs.take(LogTerminated, at(4))), std::vector<Settled>{});
  EXPECT_EQ(settled(runs.take(processed("c", "c_log"), at(5))), std::vector<Settled>{});
  EXPECT_EQ(settled(runs.take(LogDone, at(6))),
            (std::vector<Settled>{{"b", Outcome::Refused, 2, 4}, {"c", Outcome::Done, 4, 6}}));
  EXPECT_EQ(settled(runs.finish(TimedOut, at(9))), (std::vector<Settled>{{"d", Outcome::NotRun, 6, 9}}));
}

// 3201 names the file but not the database: the refusal is told at the end, when the one name left is its.
TEST(DatabaseRuns, KeepEveryErrorOfARefusalAndTheBackupFileItNames) {
  DatabaseRuns runs(Batch::Backup, {"O'Neil"}, at(0));
  const char* const device = "Cannot open backup device 'X:\\nowhere\\O'Neil20240101013000_FULL.bak'. Operating "
                             "system error 3(The system cannot find the path specified.).";
  EXPECT_EQ(runs.take(error(3201, device), at(1)).size(), 0u);
  EXPECT_EQ(runs.take(error(3013, "BACKUP DATABASE is terminating abnormally."), at(2)).size(), 0u);
  const auto results = runs.finish(std::nullopt, at(3));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].name, "O'Neil");
  EXPECT_EQ(results[0].outcome, Outcome::Refused);
  ASSERT_EQ(results[0].errors.size(), 2u);
  EXPECT_EQ(results[0].errors[0].number, 3201);
  EXPECT_EQ(results[0].errors[1].number, 3013);
  EXPECT_EQ(results[0].file, "X:\\nowhere\\O'Neil20240101013000_FULL.bak");
  EXPECT_EQ(results[0].end, at(2));
}

// A name the batch passed over, the batch having run to its end, is one the server does not have.
TEST(DatabaseRuns, ANameNoRunStoodForIsNotFoundWhenTheBatchRanToItsEnd) {
  DatabaseRuns runs(Batch::LogCleanup, {"a", "gone"}, at(0));
  runs.take(changedTo("a"), at(1));
  EXPECT_EQ(settled(runs.take(DbccDone, at(2))), (std::vector<Settled>{{"a", Outcome::Done, 0, 2}}));
  EXPECT_EQ(settled(runs.finish(std::nullopt, at(3))), (std::vector<Settled>{{"gone", Outcome::NotFound, 2, 3}}));
}

}  // namespace
