// quorvel-cli as a scheduler runs it: a process with standard input that is no terminal, against a stand-in,
// judged by its exit code and output, the server's state and the server's journal.

#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"
#include "maintenance/selected_database_list.h"
#include "text/unicode.h"

#include "cli_process.h"
#include "data_link_file.h"
#include "named_case.h"
#include "odbc_client.h"
#include "server_databases.h"
#include "standin_server.h"
#include "tsql_quoting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <regex>

using clitest::CliResult;
using clitest::runCli;
using clitest::withoutPassword;
using testing::HasSubstr;
using testing::Not;
using testsupport::OdbcClient;
using testsupport::StandinOptions;
using testsupport::StandinServer;
using testsupport::bracketed;
using testsupport::createDatabase;
using testsupport::logSize;
using testsupport::recovery;

namespace {

namespace fs = std::filesystem;

// The databases' files, of 8 MB each, are named for the database: NAME_data, of which a snapshot is made, and
// NAME_log.
const testsupport::SizedFiles Sized;

class Cli : public testing::Test {
 protected:
  explicit Cli(StandinOptions options = {}) : server(std::move(options)), admin(server.odbcConnectionString()) {
    writeLink(testsupport::sqlLoginInitString(server));
    fs::create_directories(server.stateDir() / "disks" / "D" / "SQLBAK");
  }

  void writeLink(const std::string& initString) { testsupport::writeDataLinkFile(link(), initString); }
  fs::path link() const { return fs::path(dir.path().toStdString()) / "backup.udl"; }

  CliResult cli(QStringList arguments, const QProcessEnvironment& environment = withoutPassword()) {
    arguments.prepend(QString::fromStdString(link().string()));
    arguments.prepend(QStringLiteral("--data-link"));
    return runCli(arguments, environment);
  }

  // The backup files in the server's D:\SQLBAK.
  std::vector<std::string> backupFiles() const {
    std::vector<std::string> names;
    const fs::path folder = server.stateDir() / "disks" / "D" / "SQLBAK";
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  size_t logins() const { return server.journalCount("login"); }

  QTemporaryDir dir;
  StandinServer server;
  OdbcClient admin;
};

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the last name is not ended by the separator";
  return parts;
}

std::vector<std::string> serverNames(OdbcClient& admin) {
  std::vector<std::string> names;
  for (const auto& row : admin.rows("select name from master..sysdatabases order by name")) names.push_back(row[0]);
  return names;
}

// ---- the listing

TEST_F(Cli, ListPrintsEveryNameAsSentOnePerLineOrEndedByNul) {
  for (const std::string name : {"O'Neil", "[odd]]", "销售数据", "Stock [2024]", "semi;colon", "two\nlines", " lead"})
    createDatabase(admin, name, Sized);
  const auto names = serverNames(admin);
  ASSERT_EQ(names.size(), 11u);

  const CliResult lines = cli({QStringLiteral("list")});
  EXPECT_EQ(lines.exitCode, 0) << lines.err;
  std::string expected;
  for (const auto& name : names) expected += name + "\n";
  EXPECT_EQ(lines.out, expected);
  EXPECT_EQ(lines.err, "");

  const CliResult nul = cli({QStringLiteral("list"), QStringLiteral("--null")});
  EXPECT_EQ(nul.exitCode, 0) << nul.err;
  EXPECT_EQ(split(nul.out, '\0'), names);
}

// ---- the two actions

TEST_F(Cli, CleanRunsTheWindowsBatchOnceAndCountsTheDatabases) {
  for (const std::string name : {"alpha", "销售库", "untouched"}) {
    createDatabase(admin, name, Sized);
    admin.run("ALTER DATABASE " + bracketed(name) + " SET RECOVERY SIMPLE");
    testsupport::growLog(admin, name, 20000);
  }
  const long alphaBefore = logSize(admin, "alpha"), chineseBefore = logSize(admin, "销售库");
  const long untouchedBefore = logSize(admin, "untouched");
  const size_t batchesBefore = server.journalBatches().size(), loginsBefore = logins();

  const CliResult run = cli({QStringLiteral("clean"), QStringLiteral("销售库"), QStringLiteral("alpha")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The window's batch for the names in the order given, sent unchanged; its text is pinned in
  // tests/unit/maintenance.
  EXPECT_EQ(server.journalBatchesSince(batchesBefore),
            std::vector<std::string>{text::toUtf8(
                maintenance::LogCleanupBatch(maintenance::SelectedDatabaseList({{u"销售库", true}, {u"alpha", true}})))});
  EXPECT_EQ(logins() - loginsBefore, 1u);
  EXPECT_EQ(recovery(admin, "alpha"), "FULL");
  EXPECT_EQ(recovery(admin, "销售库"), "FULL");
  EXPECT_LT(logSize(admin, "alpha"), alphaBefore);
  EXPECT_LT(logSize(admin, "销售库"), chineseBefore);
  EXPECT_EQ(recovery(admin, "untouched"), "SIMPLE");
  EXPECT_EQ(logSize(admin, "untouched"), untouchedBefore);

  EXPECT_THAT(run.out, HasSubstr("Changed database context to 'alpha'.\n"));
  EXPECT_THAT(run.out, HasSubstr("DBCC execution completed. If DBCC printed error messages, contact your system "
                                 "administrator.\n"));
  EXPECT_TRUE(run.out.ends_with("\n2 databases done\n")) << run.out;
  EXPECT_EQ(run.err, "");
}

// Named by the value of --kind that asks for it.
struct KindCase : testsupport::NamedCase {
  maintenance::TBackupKind kind;
  const char* statement;
};

class BackupKinds : public Cli, public testing::WithParamInterface<KindCase> {};

TEST_P(BackupKinds, EachKindBacksUpBothDatabasesInOneBatch) {
  const KindCase& k = GetParam();
  for (const std::string name : {"alpha", "beta"}) {
    createDatabase(admin, name, Sized);
    // A differential needs a full backup to build on, a log backup a log chain that one began.
    if (k.kind != maintenance::bkFull) admin.run("BACKUP DATABASE " + name + " TO DISK = 'D:\\base_" + name + ".bak'");
  }
  const size_t batchesBefore = server.journalBatches().size(), loginsBefore = logins();

  const CliResult run = cli({QStringLiteral("backup"), QStringLiteral("--kind"), QString::fromLatin1(k.name),
                           QStringLiteral("beta"), QStringLiteral("alpha")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The window's batch for the names in the order given, sent unchanged; its text is pinned in
  // tests/unit/maintenance.
  const std::vector<maintenance::CheckListItem> items{{u"beta", true}, {u"alpha", true}};
  EXPECT_EQ(server.journalBatchesSince(batchesBefore),
            std::vector<std::string>{
                text::toUtf8(maintenance::BackupBatch(maintenance::SelectedDatabaseList(items), u"D:\\SQLBAK", k.kind))});
  EXPECT_EQ(logins() - loginsBefore, 1u);

  const auto files = backupFiles();
  ASSERT_EQ(files.size(), 2u);
  const std::string suffix = text::toUtf8(maintenance::backupSuffix(k.kind));
  EXPECT_TRUE(std::regex_match(files[0], std::regex("alpha[0-9]{14}" + suffix))) << files[0];
  EXPECT_TRUE(std::regex_match(files[1], std::regex("beta[0-9]{14}" + suffix))) << files[1];
  EXPECT_THAT(run.out, HasSubstr("Processed "));
  EXPECT_THAT(run.out, HasSubstr(std::string(k.statement) + " successfully processed "));
  EXPECT_TRUE(run.out.ends_with(" MB/sec).\n2 databases done\n")) << run.out;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, BackupKinds,
                         testing::Values(KindCase{"full", maintenance::bkFull, "BACKUP DATABASE"},
                                         KindCase{"diff", maintenance::bkDifferential, "BACKUP DATABASE WITH DIFFERENTIAL"},
                                         KindCase{"log", maintenance::bkLog, "BACKUP LOG"}),
                         testsupport::caseName);

TEST_F(Cli, FolderIsAPathOnTheServersMachine) {
  createDatabase(admin, "alpha", Sized);
  const fs::path folder = server.stateDir() / "disks" / "root" / "var" / "opt" / "mssql" / "backup";
  fs::create_directories(folder);
  const CliResult run = cli({QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full"),
                           QStringLiteral("--folder"), QStringLiteral("/var/opt/mssql/backup"), QStringLiteral("alpha")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The refused database is the middle one in the server's order; the batch goes on with the third.
TEST_F(Cli, RefusedDatabaseAmongThreeIsOnStandardErrorAndTheOthersAreDone) {
  for (const std::string name : {"a_full", "b_simple", "c_full"}) {
    createDatabase(admin, name, Sized);
    admin.run("BACKUP DATABASE " + name + " TO DISK = 'D:\\base_" + name + ".bak'");
  }
  admin.run("ALTER DATABASE b_simple SET RECOVERY SIMPLE");

  const CliResult run = cli({QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("log"),
                           QStringLiteral("c_full"), QStringLiteral("b_simple"), QStringLiteral("a_full")});
  EXPECT_EQ(run.exitCode, 1);
  const std::string inSimple = "Msg 4208: The statement BACKUP LOG is not allowed while the recovery model is SIMPLE. "
                               "Use BACKUP DATABASE or change the recovery model using ALTER DATABASE.";
  EXPECT_EQ(run.err, inSimple + "\nMsg 3013: BACKUP LOG is terminating abnormally.\n"
                                "quorvel-cli: b_simple was refused: " + inSimple + "\n");
  const auto files = backupFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_THAT(files[0], testing::StartsWith("a_full"));
  EXPECT_THAT(files[1], testing::StartsWith("c_full"));
  EXPECT_TRUE(run.out.ends_with("\n2 databases done, 1 refused\n")) << run.out;
}

TEST_F(Cli, OfflineDatabaseAmongThreeIsRefusedByTheCleanup) {
  for (const std::string name : {"a_first", "b_offline", "c_last"}) {
    createDatabase(admin, name, Sized);
    admin.run("ALTER DATABASE " + name + " SET RECOVERY SIMPLE");
  }
  admin.run("ALTER DATABASE b_offline SET OFFLINE");

  const CliResult run = cli({QStringLiteral("clean"), QStringLiteral("a_first"), QStringLiteral("b_offline"),
                           QStringLiteral("c_last")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("Msg 942: Database 'b_offline' cannot be opened because it is offline.\n"));
  EXPECT_THAT(run.err, HasSubstr("quorvel-cli: b_offline was refused: Msg 942: Database 'b_offline' cannot be opened "
                                 "because it is offline.\n"));
  EXPECT_EQ(recovery(admin, "a_first"), "FULL");
  EXPECT_EQ(recovery(admin, "c_last"), "FULL");
  EXPECT_TRUE(run.out.ends_with("\n2 databases done, 1 refused\n")) << run.out;
}

// One database of each state that the statements cannot work on, between two they can: each is named with the
// server's first refusal of it, and the other two are done.
TEST_F(Cli, DatabasesInEachStateAreNamedWithTheirRefusal) {
  for (const std::string name : {"a_fine", "b_offline", "c_read_only", "d_restoring", "f_emergency", "g_single",
                                 "z_fine"})
    createDatabase(admin, name, Sized);
  admin.run("BACKUP DATABASE d_restoring TO DISK = 'D:\\d.bak' WITH INIT "
            "RESTORE DATABASE d_restoring FROM DISK = 'D:\\d.bak' WITH REPLACE, NORECOVERY "
            "CREATE DATABASE e_snapshot ON (NAME = a_fine_data, FILENAME = 'D:\\e.ss') AS SNAPSHOT OF a_fine "
            "ALTER DATABASE b_offline SET OFFLINE ALTER DATABASE c_read_only SET READ_ONLY "
            "ALTER DATABASE f_emergency SET EMERGENCY ALTER DATABASE g_single SET SINGLE_USER");
  admin.run("USE g_single");  // the one user the database takes
  QStringList names;
  for (const char* name : {"z_fine", "g_single", "f_emergency", "e_snapshot", "d_restoring", "c_read_only",
                           "b_offline", "a_fine"})
    names << QString::fromLatin1(name);
  const std::string notWritable = "Msg 5004: To use ALTER DATABASE, the database must be in a writable state in which "
                                  "a checkpoint can be executed.";
  const std::string offline = "Msg 942: Database 'b_offline' cannot be opened because it is offline.";
  const std::string restoring = "Msg 927: Database 'd_restoring' cannot be opened. It is in the middle of a restore.";
  const std::string inUse = "Msg 924: Database 'g_single' is already open and can only have one user at a time.";
  auto refused = [](const std::string& name, const std::string& error) {
    return "quorvel-cli: " + name + " was refused: " + error + "\n";
  };

  const CliResult clean = cli(QStringList{QStringLiteral("clean")} + names);
  EXPECT_EQ(clean.exitCode, 1);
  EXPECT_THAT(clean.err, HasSubstr(refused("b_offline", offline) + refused("c_read_only", notWritable) +
                                   refused("d_restoring", restoring) +
                                   refused("e_snapshot", "Msg 50000: The log file of database 'e_snapshot' could not "
                                                         "be found.") +
                                   refused("f_emergency", notWritable) + refused("g_single", inUse)));
  EXPECT_TRUE(clean.out.ends_with("\n2 databases done, 6 refused\n")) << clean.out;

  const CliResult backup = cli(QStringList{QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full")} +
                             names);
  EXPECT_EQ(backup.exitCode, 1);
  EXPECT_THAT(backup.err,
              HasSubstr(refused("b_offline", offline) + refused("d_restoring", restoring) +
                        refused("e_snapshot", "Msg 3002: Cannot BACKUP or RESTORE a database snapshot.") +
                        refused("f_emergency",
                                "Msg 3033: BACKUP DATABASE cannot be used on a database opened in emergency mode.") +
                        refused("g_single", inUse)));
  EXPECT_TRUE(backup.out.ends_with("\n3 databases done, 5 refused\n")) << backup.out;
  const auto files = backupFiles();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_THAT(files[0], testing::StartsWith("a_fine"));
  EXPECT_THAT(files[1], testing::StartsWith("c_read_only"));
  EXPECT_THAT(files[2], testing::StartsWith("z_fine"));
}

// The batch passes over a name the server has no database of, as the window's does; a schedule must hear of it,
// and of which.
TEST_F(Cli, NameTheServerDoesNotHaveIsNamedAsNotFound) {
  createDatabase(admin, "alpha", Sized);
  const CliResult run = cli({QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full"),
                           QStringLiteral("alpha"), QStringLiteral("alhpa"), QStringLiteral("omega")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quorvel-cli: alhpa was not found: the server has no database of that name.\n"
                     "quorvel-cli: omega was not found: the server has no database of that name.\n");
  EXPECT_TRUE(run.out.ends_with("\n1 database done, 2 not found\n")) << run.out;
  EXPECT_EQ(backupFiles().size(), 1u);
}

// An offline database's refusal is the call's error, yet the batch ran to its end: the name between it and a good
// one that the server has no database of is not found, not cut short by that refusal.
TEST_F(Cli, EachDatabaseOfTheReportHasItsOwnOutcome) {
  for (const std::string name : {"offdb", "qa"}) createDatabase(admin, name, Sized);
  admin.run("ALTER DATABASE offdb SET OFFLINE");

  const CliResult run = cli({QStringLiteral("--report"), QStringLiteral("json"), QStringLiteral("clean"),
                           QStringLiteral("offdb"), QStringLiteral("nosuchdb"), QStringLiteral("qa")});
  EXPECT_EQ(run.exitCode, 1);
  std::map<std::string, nlohmann::json> reported;
  for (const std::string& line : split(run.out, '\n')) {
    if (!line.starts_with("{")) continue;
    const nlohmann::json record = nlohmann::json::parse(line);
    reported[record.at("database").get<std::string>()] = record;
  }
  ASSERT_EQ(reported.size(), 3u) << run.out;
  EXPECT_EQ(reported["offdb"].at("outcome"), "refused");
  EXPECT_EQ(reported["offdb"].at("errors").at(0).at("number"), 942);
  EXPECT_EQ(reported["nosuchdb"].at("outcome"), "not-found");
  EXPECT_FALSE(reported["nosuchdb"].contains("reason")) << reported["nosuchdb"];
  EXPECT_FALSE(reported["nosuchdb"].contains("errors")) << reported["nosuchdb"];
  EXPECT_EQ(reported["qa"].at("outcome"), "done");
  EXPECT_EQ(recovery(admin, "qa"), "FULL");
  EXPECT_THAT(run.err, HasSubstr("quorvel-cli: nosuchdb was not found: the server has no database of that name.\n"));
}

TEST_F(Cli, UserDatabasesAreEveryListedOneButTheSystemDatabases) {
  createDatabase(admin, "alpha", Sized);
  createDatabase(admin, "Beta", Sized);
  const size_t loginsBefore = logins(), batchesBefore = server.journalBatches().size();

  const CliResult run = cli({QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full"),
                           QStringLiteral("--user-databases")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto files = backupFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_THAT(files[0], testing::StartsWith("Beta"));
  EXPECT_THAT(files[1], testing::StartsWith("alpha"));
  // The window's listing, then its backup of what it listed, on one connection.
  const auto sent = server.journalBatchesSince(batchesBefore);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "select name from master..sysdatabases order by name");
  EXPECT_THAT(sent[1], HasSubstr("where name in (N'alpha',N'Beta')"));  // in the listing's order
  EXPECT_EQ(logins() - loginsBefore, 1u);
  EXPECT_TRUE(run.out.ends_with("\n2 databases done\n")) << run.out;
}

TEST_F(Cli, NoUserDatabasesSendsNoBatch) {
  const size_t batchesBefore = server.journalBatches().size();
  const CliResult run = cli({QStringLiteral("clean"), QStringLiteral("--user-databases")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(server.journalBatchesSince(batchesBefore),
            std::vector<std::string>{"select name from master..sysdatabases order by name"});
  EXPECT_EQ(run.out, "0 databases done\n");
}

// ---- no connection

TEST(CliWithoutServer, WithoutADataLinkFileNothingIsTried) {
  const QTemporaryDir dir;
  const std::string missing = dir.path().toStdString() + "/none.udl";
  const CliResult run = runCli({QStringLiteral("--data-link"), QString::fromStdString(missing), QStringLiteral("list")});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "quorvel-cli: no data link file " + missing +
                         ": write one with datalink-editor, or name another with --data-link.\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(Cli, PasswordThatTheLinkDoesNotSaveComesFromTheEnvironmentOnly) {
  writeLink("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=master;Data Source=127.0.0.1," +
            std::to_string(server.port()));
  const size_t loginsBefore = logins();
  const CliResult refused = cli({QStringLiteral("list")});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_THAT(refused.err, HasSubstr("saves no password for the login sa, and standard input is not a terminal"));
  EXPECT_THAT(refused.err, HasSubstr("QUORVEL_PASSWORD"));
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(logins(), loginsBefore);

  QProcessEnvironment environment = withoutPassword();
  environment.insert(QStringLiteral("QUORVEL_PASSWORD"), QString::fromStdString(server.saPassword()));
  const CliResult listed = cli({QStringLiteral("list")}, environment);
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("master\n"));
}

// On a terminal (script(1) gives the program one) the password is asked without echo, and the environment is not
// looked at.
TEST_F(Cli, PasswordIsAskedOnTheTerminalWithoutEcho) {
  writeLink("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=master;Data Source=127.0.0.1," +
            std::to_string(server.port()));
  QProcessEnvironment environment = withoutPassword();
  environment.insert(QStringLiteral("QUORVEL_PASSWORD"), QStringLiteral("not-the-password"));
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral("script"),
                {QStringLiteral("-qec"),
                 QStringLiteral("%1 --data-link %2 list").arg(QStringLiteral(QUORVEL_CLI), QString::fromStdString(link().string())),
                 QStringLiteral("/dev/null")});
  ASSERT_TRUE(process.waitForStarted());
  QByteArray out;
  QElapsedTimer timer;
  timer.start();
  const QByteArray prompt = "Password for sa on 127.0.0.1," + QByteArray::number(server.port()) + ": ";
  while (!out.contains(prompt) && timer.elapsed() < 20000 && process.state() == QProcess::Running) {
    process.waitForReadyRead(100);
    out += process.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains(prompt)) << out.toStdString();
  process.write(QByteArray::fromStdString(server.saPassword()) + "\n");
  ASSERT_TRUE(process.waitForFinished(20000));
  out += process.readAllStandardOutput();
  EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
  EXPECT_THAT(out.toStdString(), HasSubstr("\r\nmaster\r\n"));
  EXPECT_THAT(out.toStdString(), Not(HasSubstr(server.saPassword())));
}

TEST_F(Cli, RefusedLoginAndUnreachableServerAreNoConnection) {
  const size_t batchesBefore = server.journalBatches().size();
  writeLink(testsupport::sqlLoginInitString(server, "sa", "not-the-password"));
  const CliResult refused = cli({QStringLiteral("clean"), QStringLiteral("master")});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_THAT(refused.err, HasSubstr("Login failed for user 'sa'"));
  EXPECT_EQ(server.journalBatchesSince(batchesBefore), std::vector<std::string>{});

  const int port = server.port();
  server.stop();
  writeLink("Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=sa;Connect Timeout=5;"
            "Data Source=127.0.0.1," + std::to_string(port));
  const CliResult unreachable = cli({QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full"),
                                   QStringLiteral("--user-databases")});
  EXPECT_EQ(unreachable.exitCode, 3);
  EXPECT_THAT(unreachable.err, HasSubstr("127.0.0.1"));
  EXPECT_THAT(unreachable.err, testing::StartsWith("quorvel-cli: "));
  EXPECT_EQ(unreachable.out, "");
}

// ---- the time-out, and the messages as they arrive

class SlowBackup : public Cli {
 protected:
  SlowBackup() : Cli(slow()) {}
  static StandinOptions slow() {
    StandinOptions options;
    options.delays = {"backup=3"};
    return options;
  }
};

TEST_F(SlowBackup, TimeoutCancelsTheSilentBackupAndZeroWaits) {
  createDatabase(admin, "alpha", Sized);
  const QStringList backup{QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full"),
                           QStringLiteral("alpha")};
  const CliResult cancelled = cli(QStringList{QStringLiteral("--timeout"), QStringLiteral("1")} + backup);
  EXPECT_EQ(cancelled.exitCode, 1);
  EXPECT_THAT(cancelled.err, testing::StartsWith("quorvel-cli: Timeout expired.\n"));
  EXPECT_EQ(cancelled.out, "0 databases done\n");
  EXPECT_EQ(backupFiles(), std::vector<std::string>{});

  const CliResult waited = cli(QStringList{QStringLiteral("--timeout"), QStringLiteral("0")} + backup);
  EXPECT_EQ(waited.exitCode, 0) << waited.err;
  EXPECT_TRUE(waited.out.ends_with("\n1 database done\n")) << waited.out;
  EXPECT_EQ(backupFiles().size(), 1u);
}

// The server fills a packet before it sends it: with small packets and four databases, the first one's messages
// are on the wire while the last one is still being backed up, and must be printed then.
class SlowBackupInSmallPackets : public Cli {
 protected:
  SlowBackupInSmallPackets() : Cli(slow()) {}
  static StandinOptions slow() {
    StandinOptions options;
    options.delays = {"backup=2"};
    options.extraArguments = {"--packet-size", "512"};
    return options;
  }
};

TEST_F(SlowBackupInSmallPackets, MessagesArePrintedAsTheyArrive) {
  const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
  for (const QString& name : names) createDatabase(admin, name.toStdString(), Sized);
  QProcess process;
  process.setProcessEnvironment(withoutPassword());
  process.start(QStringLiteral(QUORVEL_CLI), QStringList{QStringLiteral("--data-link"),
                                                         QString::fromStdString(link().string()), QStringLiteral("backup"),
                                                         QStringLiteral("--kind"), QStringLiteral("full")} + names);
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForStarted());
  QByteArray out;
  QElapsedTimer timer;
  timer.start();
  while (!out.contains("for database 'a'") && timer.elapsed() < 30000 && process.state() == QProcess::Running) {
    process.waitForReadyRead(100);
    out += process.readAllStandardOutput();
  }
  EXPECT_THAT(out.toStdString(), HasSubstr("for database 'a'"));
  EXPECT_EQ(process.state(), QProcess::Running) << "the first database's messages came only with the end of the run";
  ASSERT_TRUE(process.waitForFinished(30000));
  out += process.readAllStandardOutput();
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(out.endsWith("\n4 databases done\n")) << out.toStdString();
}

// ---- usage

TEST(CliUsage, HelpVersionAndUsageErrors) {
  const CliResult help = runCli({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, testing::StartsWith("Usage: "));
  EXPECT_THAT(help.out, HasSubstr("--user-databases"));
  EXPECT_THAT(help.out, HasSubstr("QUORVEL_PASSWORD"));
  // The options every program of the package answers, worded as theirs.
  EXPECT_THAT(help.out, HasSubstr("-h, --help"));
  EXPECT_THAT(help.out, HasSubstr("-v, --version"));
  for (const char* option : {"--version", "-v"}) {
    const CliResult version = runCli({QString::fromLatin1(option)});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quorvel-cli " QUORVEL_FILE_VERSION " (product version " QUORVEL_PRODUCT_VERSION ")\n");
  }

  const std::vector<std::pair<QStringList, std::string>> wrong{
      {{}, "no command given"},
      {{QStringLiteral("shrink")}, "unknown command 'shrink'"},
      {{QStringLiteral("list"), QStringLiteral("--bogus")}, "Unknown option 'bogus'"},
      {{QStringLiteral("list"), QStringLiteral("master")}, "list takes no names"},
      {{QStringLiteral("clean")}, "clean needs database names or --user-databases"},
      {{QStringLiteral("clean"), QStringLiteral("--user-databases"), QStringLiteral("a")}, "exclude each other"},
      {{QStringLiteral("clean"), QStringLiteral("--null"), QStringLiteral("a")}, "--null is an option of list only"},
      {{QStringLiteral("list"), QStringLiteral("--user-databases")}, "--user-databases is an option of clean, backup and verify only"},
      {{QStringLiteral("clean"), QStringLiteral("--kind"), QStringLiteral("full"), QStringLiteral("a")}, "--kind is an option of backup only"},
      {{QStringLiteral("backup"), QStringLiteral("a")}, "backup needs --kind full, diff or log"},
      {{QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("incremental"), QStringLiteral("a")}, "unknown backup kind 'incremental'"},
      {{QStringLiteral("--timeout"), QStringLiteral("-1"), QStringLiteral("list")}, "--timeout wants a whole number"},
      {{QStringLiteral("--timeout"), QStringLiteral("soon"), QStringLiteral("list")}, "--timeout wants a whole number"},
      {{QStringLiteral("--password"), QStringLiteral("x"), QStringLiteral("list")}, "Unknown option 'password'"},
      {{QStringLiteral("--jobs"), QStringLiteral("0"), QStringLiteral("list")}, "--jobs wants a whole number from 1 to 64, not '0'"},
      {{QStringLiteral("--jobs"), QStringLiteral("65"), QStringLiteral("list")}, "--jobs wants a whole number from 1 to 64"},
      {{QStringLiteral("--jobs"), QStringLiteral("many"), QStringLiteral("list")}, "--jobs wants a whole number"},
      {{QStringLiteral("--report"), QStringLiteral("xml"), QStringLiteral("list")}, "--report wants json, not 'xml'"},
  };
  for (const auto& [arguments, text] : wrong) {
    const CliResult run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
    EXPECT_THAT(run.err, HasSubstr(text)) << arguments.join(u' ').toStdString();
    EXPECT_THAT(run.err, HasSubstr("Try 'quorvel-cli --help'"));
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
