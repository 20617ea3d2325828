// The backup through the real data-access layer and FreeTDS against the stand-in, with the server's clock fixed,
// judged by the files in the server's disk tree, its backup history and its journal.

#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "data_link_file.h"
#include "named_case.h"
#include "odbc_client.h"
#include "raised_error.h"
#include "server_databases.h"
#include "standin_server.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>

using maintenance::CheckListItem;
using maintenance::TBackupKind;
using testsupport::OdbcClient;
using testsupport::StandinOptions;
using testsupport::StandinServer;
using testsupport::createDatabase;
using testsupport::errorOf;
using testsupport::errorRaised;

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::u16string Succeeded = u"备份成功！！";
const std::u16string SqlBak = u"D:\\SQLBAK";

// The first line of a backup file: the stand-in's header with the length and digest of the set, which differ from
// one backup to the next.
std::string headerOf(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

StandinOptions fixedClock(std::vector<std::string> delays = {}) {
  StandinOptions o;
  o.clock = "2017-11-23 14:05:09";
  o.delays = std::move(delays);
  return o;
}

class Backup : public testing::Test {
 public:
  explicit Backup(StandinOptions options = fixedClock()) : server(std::move(options)) {}

  void SetUp() override {
    dataaccess::initializeEnvironment();
    admin = std::make_unique<OdbcClient>(server.odbcConnectionString());
    ASSERT_TRUE(dir.isValid());
    useLogin("sa", server.saPassword());
    fs::create_directories(disk("D:\\SQLBAK"));
  }

  void useLogin(const std::string& user, const std::string& password) {
    const fs::path udl = dir.path().toStdString() + "/test.udl";
    testsupport::writeDataLinkFile(udl, testsupport::sqlLoginInitString(server, user, password));
    query.setConnectionString(u"FILE NAME=" + text::fromUtf8(udl.string()));
  }

  // The local place of a path on the server: X:\a\b under disks/X, /a/b under disks/root.
  fs::path disk(const std::string& serverPath) const {
    fs::path local = server.stateDir() / "disks";
    std::string rest;
    if (serverPath.starts_with('/')) {
      local /= "root";
      rest = serverPath.substr(1);
    } else {
      local /= serverPath.substr(0, 1);
      rest = serverPath.substr(std::min<size_t>(3, serverPath.size()));
    }
    std::string part;
    for (char c : rest + "\\") {
      if (c == '\\' || c == '/') {
        if (!part.empty()) local /= part;
        part.clear();
      } else {
        part += c;
      }
    }
    return local;
  }

  std::u16string backUp(const std::vector<CheckListItem>& items, TBackupKind kind = maintenance::bkFull,
                 const std::u16string& folder = SqlBak) {
    return maintenance::backUp(query, items, folder, kind);
  }

  // The names of the files in a folder on the server, sorted.
  Strings filesIn(const std::string& serverFolder) const {
    Strings names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(disk(serverFolder), ec))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // "database type device" of every backup in the server's history, in the order they were taken.
  Strings history() {
    Strings out;
    for (const auto& row : admin->rows("select database_name, type from msdb.dbo.backupset order by backup_set_id"))
      out.push_back(row[0] + " " + row[1]);
    const auto devices = admin->rows("select physical_device_name from msdb.dbo.backupmediafamily order by "
                                     "media_set_id");
    for (size_t i = 0; i < out.size() && i < devices.size(); ++i) out[i] += " " + devices[i][0];
    return out;
  }

  StandinServer server;
  std::unique_ptr<OdbcClient> admin;
  QTemporaryDir dir;
  dataaccess::Query query;
};

// The example: sales and stock checked, the folder as the window starts, a full backup. Each name carries the
// server's clock, which the restart just before the click set to 2017-11-23 14:05:09 and which runs on from there:
// the stamp is read again for each database, so a slow machine may see a later second than the first.
TEST_F(Backup, ExampleWritesOneFileForEachCheckedDatabaseNamedByTheServersClock) {
  createDatabase(*admin, "sales");
  createDatabase(*admin, "stock");
  createDatabase(*admin, "other");
  const std::vector<CheckListItem> items{{u"other", false}, {u"stock", true}, {u"sales", true}};
  server.restart();
  server.restart();
  const size_t before = server.journalBatches().size();
  EXPECT_EQ(backUp(items), Succeeded);
  const auto sent = server.journalBatchesSince(before);
  admin = std::make_unique<OdbcClient>(server.odbcConnectionString());
  const std::string until =
      admin->scalar("select REPLACE(REPLACE(REPLACE(CONVERT(varchar, GETDATE(), 120), '-', ''), ' ', ''), ':', '')");
  ASSERT_EQ(sent.size(), 1u) << "one batch per click";
  // The server received the composed batch unchanged, through the layer and the driver; its text is pinned in
  // tests/unit/maintenance.
  EXPECT_EQ(sent[0], text::toUtf8(maintenance::BackupBatch(u"N'stock',N'sales'", SqlBak, maintenance::bkFull)));
  const Strings files = filesIn("D:\\SQLBAK");
  ASSERT_EQ(files.size(), 2u);
  const std::regex name("(sales|stock)(\\d{14})_FULL\\.bak");
  Strings expectedHistory;
  for (size_t i = 0; i < files.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(files[i], parts, name)) << files[i];
    EXPECT_EQ(parts[1], i == 0 ? "sales" : "stock");
    EXPECT_GE(parts[2].str(), "20171123140509") << files[i];
    EXPECT_LE(parts[2].str(), until) << files[i];
    expectedHistory.push_back(parts[1].str() + " D D:\\SQLBAK\\" + files[i]);
  }
  EXPECT_EQ(history(), expectedHistory) << "taken in the server's order by name";
}

// A full backup, then a differential and a log backup on top of it: each kind its own suffix and statement.
TEST_F(Backup, EachKindWritesItsSuffixAndRunsItsStatement) {
  createDatabase(*admin, "sales");
  const std::vector<CheckListItem> items{{u"sales", true}};
  for (TBackupKind kind : {maintenance::bkFull, maintenance::bkDifferential, maintenance::bkLog}) {
    const size_t before = server.journalBatches().size();
    EXPECT_EQ(backUp(items, kind), Succeeded);
    ASSERT_EQ(server.journalBatchesSince(before).size(), 1u);
  }
  const Strings taken = history();
  ASSERT_EQ(taken.size(), 3u);
  const std::regex expected[] = {std::regex(R"(sales D D:\\SQLBAK\\sales20171123\d{6}_FULL\.bak)"),
                                 std::regex(R"(sales I D:\\SQLBAK\\sales20171123\d{6}_DIFF\.bak)"),
                                 std::regex(R"(sales L D:\\SQLBAK\\sales20171123\d{6}_LOG\.bak)")};
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::regex_match(taken[i], expected[i])) << taken[i];
  EXPECT_EQ(filesIn("D:\\SQLBAK").size(), 3u);
}

// The server's numbers, in order, for a statement of the test's own client; the informational ones too.
std::vector<int> numbersOf(OdbcClient& client, const std::string& batch) {
  std::vector<int> numbers;
  for (const auto& step : client.walk(batch))
    for (const auto& d : step.diagnostics) numbers.push_back(std::stoi(d.substr(6, d.find(' ', 6) - 6)));
  return numbers;
}

// The files the tool writes are what RESTORE takes: a full backup, then the differential, then the log backups in
// order, into a new database beside the one backed up; the chain refuses them out of order, and a log cleanup
// ends the chain until the next full backup.
TEST_F(Backup, ToolsBackupsRestoreInOrderIntoANewDatabase) {
  createDatabase(*admin, "ledger");
  const std::vector<CheckListItem> ledger{{u"ledger", true}};
  auto take = [&](TBackupKind kind) {
    const Strings before = filesIn("D:\\SQLBAK");
    EXPECT_EQ(backUp(ledger, kind), Succeeded);
    for (const auto& name : filesIn("D:\\SQLBAK"))
      if (std::find(before.begin(), before.end(), name) == before.end()) return "N'D:\\SQLBAK\\" + name + "'";
    ADD_FAILURE() << "no new file";
    return std::string();
  };
  const std::string full = take(maintenance::bkFull);
  admin->run("DBCC STANDIN_GROWLOG('ledger', 300)");
  const std::string differential = take(maintenance::bkDifferential);
  admin->run("DBCC STANDIN_GROWLOG('ledger', 300)");
  const std::string log = take(maintenance::bkLog), laterLog = take(maintenance::bkLog);
  // Each copy's files beside the ledger's, named after the copy.
  const auto restoreInto = [&](const std::string& copy, const std::string& kind, const std::string& file,
                               const std::string& with) {
    const std::string moves = kind == "DATABASE" ? ", MOVE 'ledger' TO 'D:\\" + copy + ".mdf', MOVE 'ledger_log' "
                                                   "TO 'D:\\" + copy + ".ldf'"
                                                 : "";
    return numbersOf(*admin, "RESTORE " + kind + " " + copy + " FROM DISK = " + file + " WITH " + with + moves);
  };
  auto state = [&](const std::string& name) {
    return admin->scalar("select state_desc from sys.databases where name = '" + name + "'");
  };

  for (const auto& file : {full, differential, log})
    EXPECT_EQ(numbersOf(*admin, "RESTORE VERIFYONLY FROM DISK = " + file), std::vector<int>{3262}) << file;
  EXPECT_EQ(restoreInto("copy", "DATABASE", full, "NORECOVERY"), (std::vector<int>{4035, 4035, 3014}));
  EXPECT_EQ(state("copy"), "RESTORING");
  EXPECT_EQ(restoreInto("copy", "DATABASE", differential, "NORECOVERY"), (std::vector<int>{4035, 4035, 3014}));
  EXPECT_EQ(restoreInto("copy", "LOG", log, "RECOVERY"), (std::vector<int>{4035, 3014}));
  EXPECT_EQ(state("copy"), "ONLINE");
  EXPECT_EQ(admin->rows("select name, size from copy.sys.database_files order by file_id"),
            admin->rows("select name, size from ledger.sys.database_files order by file_id"));

  // Out of order: the later log backup straight after the full one, a differential onto another full backup, a
  // file of the other kind.
  EXPECT_EQ(restoreInto("other", "DATABASE", full, "NORECOVERY"), (std::vector<int>{4035, 4035, 3014}));
  EXPECT_EQ(restoreInto("other", "LOG", laterLog, "NORECOVERY"), (std::vector<int>{4305, 3013}));
  EXPECT_EQ(restoreInto("other", "LOG", full, "NORECOVERY"), (std::vector<int>{3135, 3013}));
  const std::string secondFull = take(maintenance::bkFull), secondDifferential = take(maintenance::bkDifferential);
  EXPECT_EQ(restoreInto("other", "DATABASE", secondDifferential, "NORECOVERY"), (std::vector<int>{3136, 3013}));
  EXPECT_EQ(state("other"), "RESTORING");

  // The cleanup switches to SIMPLE and back: no log backup until a full one, which begins a chain of its own.
  EXPECT_EQ(maintenance::cleanLogs(query, ledger), u"删除日志成功！！");
  EXPECT_EQ(errorRaised([&] { backUp(ledger, maintenance::bkLog); })->nativeError(), 4214);
  const std::string thirdFull = take(maintenance::bkFull), logAfter = take(maintenance::bkLog);
  EXPECT_EQ(restoreInto("other", "LOG", logAfter, "RECOVERY"), (std::vector<int>{4305, 3013}));
  EXPECT_EQ(restoreInto("other", "DATABASE", thirdFull, "NORECOVERY, REPLACE"), (std::vector<int>{4035, 4035, 3014}));
  EXPECT_EQ(restoreInto("other", "LOG", logAfter, "RECOVERY"), (std::vector<int>{4035, 3014}));
  EXPECT_EQ(state("other"), "ONLINE");
}

// The refused database in the middle of the walk: the server names its cause, and the databases before and
// after it in the server's order keep their backups.
struct Refusal : testsupport::NamedCase {
  std::function<void(Backup&)> scene;
  const char* refused;
  TBackupKind kind;
  int number;
  const char* error;  // a regular expression
};

class BackupRefusals : public Backup, public testing::WithParamInterface<Refusal> {};

TEST_P(BackupRefusals, ShowTheServersCauseAndKeepTheOtherFiles) {
  const Refusal& c = GetParam();
  for (const char* name : {"a_first", "c_last"}) {
    createDatabase(*admin, name);
    admin->run(std::string("BACKUP DATABASE ") + name + " TO DISK = N'D:\\SQLBAK\\setup_" + name + ".bak'");
  }
  c.scene(*this);
  const size_t filesBefore = filesIn("D:\\SQLBAK").size();

  const std::vector<CheckListItem> items{{u"c_last", true}, {text::fromUtf8(c.refused), true}, {u"a_first", true}};
  const auto error = errorRaised([&] { backUp(items, c.kind); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->nativeError(), c.number);
  const std::string text = text::toUtf8(error->message());
  EXPECT_TRUE(std::regex_match(text, std::regex(c.error))) << text;
  const std::string suffix = text::toUtf8(maintenance::backupSuffix(c.kind));
  Strings written;
  for (const auto& file : filesIn("D:\\SQLBAK"))
    if (!file.starts_with("setup_")) written.push_back(file.substr(0, file.size() - 14 - suffix.size()));
  EXPECT_EQ(written, (Strings{"a_first", "c_last"}));
  EXPECT_EQ(filesIn("D:\\SQLBAK").size(), filesBefore + 2);
}

const Refusal Refusals[] = {
    {"log_in_simple", [](Backup& t) {
       createDatabase(*t.admin, "b_simple");
       t.admin->run("ALTER DATABASE b_simple SET RECOVERY SIMPLE");
     },
     "b_simple", maintenance::bkLog, 4208,
     "The statement BACKUP LOG is not allowed while the recovery model is SIMPLE. Use BACKUP DATABASE or change "
     "the recovery model using ALTER DATABASE"},
    {"log_after_the_log_cleanup", [](Backup& t) {
       createDatabase(*t.admin, "b_cleaned");
       t.admin->run("BACKUP DATABASE b_cleaned TO DISK = N'D:\\SQLBAK\\setup_b.bak'");
       ASSERT_EQ(maintenance::cleanLogs(t.query, {{u"b_cleaned", true}}), u"删除日志成功！！");
     },
     "b_cleaned", maintenance::bkLog, 4214,
     "BACKUP LOG cannot be performed because there is no current database backup"},
    {"differential_without_a_full", [](Backup& t) { createDatabase(*t.admin, "b_new"); }, "b_new",
     maintenance::bkDifferential, 3035,
     "Cannot perform a differential backup for database \"b_new\", because a current database backup does not "
     "exist\\. Perform a full database backup by reissuing BACKUP DATABASE, omitting the WITH DIFFERENTIAL option"},
    {"differential_of_master", [](Backup&) {}, "master", maintenance::bkDifferential, 3024,
     "You can only perform a full backup of the master database\\. Use BACKUP DATABASE to back up the entire "
     "master database"},
    {"tempdb", [](Backup&) {}, "tempdb", maintenance::bkFull, 3147,
     "Backup and restore operations are not allowed on database tempdb"},
};

INSTANTIATE_TEST_SUITE_P(Server, BackupRefusals, testing::ValuesIn(Refusals), testsupport::caseName);

TEST_F(Backup, MissingFolderIsTheServersRefusalAndWritesNothing) {
  createDatabase(*admin, "sales");
  EXPECT_EQ(backUp({{u"sales", true}}), Succeeded);
  const Strings before = filesIn("D:\\SQLBAK");
  const auto error = errorRaised([&] { backUp({{u"sales", true}}, maintenance::bkFull, u"D:\\NoSuchDir"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->nativeError(), 3201);
  const std::string text = text::toUtf8(error->message());
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(Cannot open backup device 'D:\\NoSuchDir\\sales20171123\d{6})"
                                                R"(_FULL\.bak'\. Operating system error 3\(The system cannot find )"
                                                R"(the path specified\.\))")))
      << text;
  EXPECT_EQ(filesIn("D:\\SQLBAK"), before) << "the earlier backup stays";
}

TEST_F(Backup, NothingCheckedIsTheServersSyntaxErrorAndWritesNothing) {
  createDatabase(*admin, "sales");
  EXPECT_EQ(errorOf([&] { backUp({{u"sales", false}}); }), "Incorrect syntax near ')'");
  EXPECT_TRUE(filesIn("D:\\SQLBAK").empty());
}

// The batch passes over a name the server has no database of; the text shown names it in place of the success.
TEST_F(Backup, DatabaseNoLongerOnTheServerIsSkippedAndNamed) {
  createDatabase(*admin, "kept");
  EXPECT_EQ(backUp({{u"dropped_meanwhile", true}, {u"kept", true}}), u"服务器上找不到数据库“dropped_meanwhile”，未备份它！！");
  ASSERT_EQ(filesIn("D:\\SQLBAK").size(), 1u);
  EXPECT_TRUE(filesIn("D:\\SQLBAK")[0].starts_with("kept20171123"));
  EXPECT_EQ(backUp({{u"dropped_meanwhile", true}, {u"gone", true}}),
            u"服务器上找不到数据库“dropped_meanwhile”等 2 个数据库，未备份它们！！");
  EXPECT_EQ(filesIn("D:\\SQLBAK").size(), 1u);
}

// Two clicks within one second compose the same name; the second waits for the next second instead of replacing
// the first backup (WITH INIT would).
TEST_F(Backup, TwoClicksInARowWriteTwoFiles) {
  createDatabase(*admin, "sales");
  EXPECT_EQ(backUp({{u"sales", true}}), Succeeded);
  const Strings first = filesIn("D:\\SQLBAK");
  ASSERT_EQ(first.size(), 1u);
  const std::string firstHeader = headerOf(disk("D:\\SQLBAK\\" + first[0]));
  EXPECT_EQ(backUp({{u"sales", true}}), Succeeded);
  const Strings both = filesIn("D:\\SQLBAK");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], first[0]);
  EXPECT_EQ(headerOf(disk("D:\\SQLBAK\\" + first[0])), firstHeader) << "the first backup was replaced";
}

// Names that earlier backups used for this second and the next two: the batch waits past all of them, and none
// of their files is touched.
TEST_F(Backup, NameUsedInTheHistoryIsComposedAgainAfterASecond) {
  createDatabase(*admin, "sales");
  const QDateTime now =
      QDateTime::fromString(text::fromUtf8(admin->scalar("select convert(varchar, getdate(), 120)")),
                            u"yyyy-MM-dd HH:mm:ss");
  Strings taken;
  for (int second = 0; second < 3; ++second) {
    const std::string name =
        "sales" + now.addSecs(second).toString(u"yyyyMMddHHmmss").toStdString() + "_LOG.bak";
    if (second == 0) admin->run("BACKUP DATABASE sales TO DISK = N'D:\\SQLBAK\\base.bak'");
    admin->run("BACKUP LOG sales TO DISK = N'D:\\SQLBAK\\" + name + "' WITH INIT");
    taken.push_back(name);
  }
  std::map<std::string, std::string> headers;
  for (const auto& name : taken) headers[name] = headerOf(disk("D:\\SQLBAK\\" + name));

  EXPECT_EQ(backUp({{u"sales", true}}, maintenance::bkLog), Succeeded);
  Strings fresh;
  for (const auto& file : filesIn("D:\\SQLBAK"))
    if (file != "base.bak" && !headers.count(file)) fresh.push_back(file);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_GT(fresh[0], taken.back());
  for (const auto& [name, header] : headers) EXPECT_EQ(headerOf(disk("D:\\SQLBAK\\" + name)), header) << name;
}

// A login that may back up the database but not read msdb's history backs up as the plain batch would, without
// the history check and without its refusal.
TEST_F(Backup, BackupOperatorBacksUpWithoutReadingTheHistory) {
  createDatabase(*admin, "sales");
  admin->run("CREATE LOGIN operator WITH PASSWORD = 'Operator-pw-1' USE sales CREATE USER operator FOR LOGIN "
             "operator ALTER ROLE db_backupoperator ADD MEMBER operator");
  OdbcClient asOperator(server.odbcConnectionString("operator", "Operator-pw-1"));
  EXPECT_THROW(asOperator.run("select physical_device_name from msdb.dbo.backupmediafamily"), std::runtime_error);

  useLogin("operator", "Operator-pw-1");
  EXPECT_EQ(backUp({{u"sales", true}}), Succeeded);
  ASSERT_EQ(filesIn("D:\\SQLBAK").size(), 1u);
  EXPECT_TRUE(std::regex_match(filesIn("D:\\SQLBAK")[0], std::regex(R"(sales20171123\d{6}_FULL\.bak)")));
}

// Folder texts as typed: a quote, Chinese, braces (which ODBC escapes use), the root of a drive, a long folder
// that makes the name longer than 255 characters, and a server on Linux.
struct FolderCase : testsupport::NamedCase {
  std::u16string folder;
  const char* database;
};

class BackupFolders : public Backup, public testing::WithParamInterface<FolderCase> {};

TEST_P(BackupFolders, NameTheFileExactly) {
  const FolderCase& c = GetParam();
  const std::u16string folder = std::u16string(c.folder);
  const std::string folderText = text::toUtf8(folder);
  fs::create_directories(disk(folderText));
  createDatabase(*admin, c.database);
  EXPECT_EQ(backUp({{text::fromUtf8(c.database), true}}, maintenance::bkFull, folder), Succeeded);
  const Strings files = filesIn(folderText);
  ASSERT_EQ(files.size(), 1u);
  const std::string file = files[0];
  EXPECT_TRUE(file.starts_with(std::string(c.database) + "20171123") && file.ends_with("_FULL.bak")) << file;
  EXPECT_EQ(history(), Strings{std::string(c.database) + " D " + folderText + "\\" + file});
}

const FolderCase Folders[] = {
    {"quote", u"D:\\SQLBAK\\O'Neil's", "sales"},
    {"chinese", u"D:\\备份\\销售", "销售库"},
    {"braces", u"D:\\SQLBAK\\{fn now()}", "sales"},
    {"drive_root", u"D:\\", "sales"},
    {"longer_than_255", u"D:\\SQLBAK\\" + std::u16string(100, u'f'), "sales"},
    {"linux", u"/var/opt/mssql/backup", "sales"},
};

INSTANTIATE_TEST_SUITE_P(Texts, BackupFolders, testing::ValuesIn(Folders), testsupport::caseName);

// Names that hold separators or characters a file name may not: each file lands in the chosen folder itself, its
// name with those characters as "_", while the history names the database as it is. The folder holds a
// subfolder "web" and the disks a folder "Windows", where the names taken whole would lead.
TEST_F(Backup, NamesWithSeparatorsOrForbiddenCharactersStayInTheFolder) {
  const Strings names{"a\\..\\..\\Windows\\x", "c:d", "plain", "q*?\"<>|", "web/site"};
  for (const auto& name : names) createDatabase(*admin, name);
  fs::create_directories(disk("D:\\SQLBAK\\web"));
  fs::create_directories(disk("D:\\Windows"));
  std::vector<CheckListItem> items;
  for (const auto& name : names) items.push_back({text::fromUtf8(name), true});
  EXPECT_EQ(backUp(items), Succeeded);

  const std::regex stamp("20171123\\d{6}");
  Strings inFolder;
  for (const auto& file : filesIn("D:\\SQLBAK")) inFolder.push_back(std::regex_replace(file, stamp, "<time>"));
  EXPECT_EQ(inFolder, (Strings{"a_.._.._Windows_x<time>_FULL.bak", "c_d<time>_FULL.bak", "plain<time>_FULL.bak",
                               "q______<time>_FULL.bak", "web_site<time>_FULL.bak"}));
  Strings everywhere;
  for (const auto& entry : fs::recursive_directory_iterator(server.stateDir() / "disks"))
    if (entry.is_regular_file()) everywhere.push_back(entry.path().lexically_relative(disk("D:\\SQLBAK")).string());
  std::sort(everywhere.begin(), everywhere.end());
  EXPECT_EQ(everywhere, filesIn("D:\\SQLBAK")) << "a file outside the folder";

  Strings taken;
  for (const auto& entry : history()) taken.push_back(std::regex_replace(entry, stamp, "<time>"));
  EXPECT_EQ(taken, (Strings{"a\\..\\..\\Windows\\x D D:\\SQLBAK\\a_.._.._Windows_x<time>_FULL.bak",
                            "c:d D D:\\SQLBAK\\c_d<time>_FULL.bak", "plain D D:\\SQLBAK\\plain<time>_FULL.bak",
                            "q*?\"<>| D D:\\SQLBAK\\q______<time>_FULL.bak",
                            "web/site D D:\\SQLBAK\\web_site<time>_FULL.bak"}));
}

TEST_F(Backup, LongestDatabaseNameIsUsedWhole) {
  const std::string name = std::string(120, 'n') + "]]]]''''";
  ASSERT_EQ(name.size(), 128u);
  createDatabase(*admin, name);
  EXPECT_EQ(backUp({{text::fromUtf8(name), true}}), Succeeded);
  const Strings files = filesIn("D:\\SQLBAK");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(0, 128), name);
  EXPECT_TRUE(std::regex_match(files[0].substr(128), std::regex(R"(20171123\d{6}_FULL\.bak)"))) << files[0];
}

// Every backup takes three seconds on this server, more than the command time-out: the execution gives up with
// the time-out error, nothing is written, and the same query backs up once the time-out allows it.
class SlowBackup : public Backup {
 public:
  SlowBackup() : Backup(fixedClock({"backup=3"})) {}
};

TEST_F(SlowBackup, TimeOutIsTheErrorAndTheQueryWorksAfter) {
  createDatabase(*admin, "sales");
  query.setCommandTimeout(1);
  EXPECT_EQ(errorOf([&] { backUp({{u"sales", true}}); }), "Timeout expired");
  EXPECT_TRUE(filesIn("D:\\SQLBAK").empty());
  query.setCommandTimeout(30);
  EXPECT_EQ(backUp({{u"sales", true}}), Succeeded);
  EXPECT_EQ(filesIn("D:\\SQLBAK").size(), 1u);
}

// Both actions walk a cursor of the same name on the one connection: a cleanup that the time-out stopped halfway
// must leave nothing behind that the next cleanup or backup trips over.
class SlowShrink : public Backup {
 public:
  SlowShrink() : Backup(fixedClock({"shrink=3"})) {}
};

TEST_F(SlowShrink, CleanupStoppedByTheTimeOutDoesNotStopTheNextActions) {
  createDatabase(*admin, "sales");
  query.setCommandTimeout(1);
  EXPECT_EQ(errorOf([&] { maintenance::cleanLogs(query, {{u"sales", true}}); }), "Timeout expired");
  query.setCommandTimeout(30);
  EXPECT_EQ(maintenance::cleanLogs(query, {{u"sales", true}}), u"删除日志成功！！");
  EXPECT_EQ(backUp({{u"sales", true}}), Succeeded);
  EXPECT_EQ(filesIn("D:\\SQLBAK").size(), 1u);
}

TEST_F(Backup, WithoutConnectionStringNothingIsSent) {
  dataaccess::Query fresh;
  const size_t before = server.journal().size();
  EXPECT_EQ(errorOf([&] { maintenance::backUp(fresh, {{u"master", true}}, SqlBak, maintenance::bkFull); }),
            "Missing Connection or ConnectionString");
  EXPECT_EQ(server.journal().size(), before);
}

}  // namespace
