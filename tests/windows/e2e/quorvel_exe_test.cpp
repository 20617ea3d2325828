// Quorvel.exe under Wine against a stand-in, from the click to the server's state: the listing, the checked
// databases cleaned in one batch, a backup refused with the server's cause, a backup written, the folder browser,
// and the data link file made and opened. Pictures of the window at each step go to the test's screenshots folder.

#include "quorvel_exe.h"

#include "data_link_file.h"
#include "odbc_client.h"
#include "standin_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace windows_e2e {
namespace {

const std::string ListingQuery = "select name from master..sysdatabases order by name";
const std::filesystem::path Screenshots = SCREENSHOTS_DIR;

const nlohmann::json& database(const nlohmann::json& state, const std::string& name) {
  for (const nlohmann::json& d : state["databases"])
    if (d["name"] == name) return d;
  throw std::logic_error("no database " + name);
}

long long logSize(const nlohmann::json& state, const std::string& name) {
  for (const nlohmann::json& file : database(state, name)["files"])
    if (file["fileId"] == 2) return file["size"].get<long long>();
  throw std::logic_error("no log file of " + name);
}

std::vector<std::string> backupFiles(const testsupport::StandinServer& server) {
  std::vector<std::string> names;
  const std::filesystem::path folder = server.stateDir() / "disks" / "D" / "SQLBAK";
  if (std::filesystem::exists(folder))
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The row of a name in the listing, as the server orders it.
int rowOf(const testsupport::StandinServer& server, const std::string& name) {
  const testsupport::Rows rows = testsupport::OdbcClient(server.odbcConnectionString()).rows(ListingQuery);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i][0] == name) return static_cast<int>(i);
  throw std::logic_error("the server lists no " + name);
}

// The demo's databases: Sales, inventory, 销售数据 and others with grown logs, and the system databases.
testsupport::StandinOptions demoServer() {
  testsupport::StandinOptions options;
  options.seedDemo = true;
  return options;
}

class QuorvelExeTest : public testing::Test {
 protected:
  explicit QuorvelExeTest(testsupport::StandinOptions options = demoServer()) : server(std::move(options)) {}
  void SetUp() override {
    testsupport::writeDataLinkFile(dataLinkFile(), testsupport::sqlLoginInitString(server));
  }
  void TearDown() override { std::filesystem::remove(dataLinkFile()); }

  testsupport::StandinServer server;
};

// The server takes its time over each shrink, as a real one does over a large log: what the driver does after a
// first error reaches the server while the batch is still running.
class SlowShrinkTest : public QuorvelExeTest {
 protected:
  SlowShrinkTest() : QuorvelExeTest(slowShrinks()) {}

  static testsupport::StandinOptions slowShrinks() {
    testsupport::StandinOptions options = demoServer();
    options.delays = {"shrink=2"};
    return options;
  }
};

TEST_F(QuorvelExeTest, ListsCleansAndBacksUpTheCheckedDatabases) {
  QuorvelExe app;
  app.click(u"连接数据库");
  ASSERT_TRUE(server.waitForBatch(ListingQuery, std::chrono::seconds(30)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  app.photograph(Screenshots / "windows-listing.png");
  // The login of a SQL login went inside TLS, the whole connection encrypted, as the tool asks FreeTDS to.
  const std::vector<std::string> journal = server.journal();
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(),
                          [](const std::string& line) { return line.ends_with("login tls=full"); }));

  // Sales and 销售数据 checked from the keyboard: a click selects the first row, Down moves, Space checks.
  const int sales = rowOf(server, "Sales");
  const int chinese = rowOf(server, "销售数据");
  ASSERT_LT(sales, chinese);
  app.clickRow(0);
  for (int row = 0; row < sales; ++row) app.key("Down");
  app.key("space");
  for (int row = sales; row < chinese; ++row) app.key("Down");
  app.key("space");

  const nlohmann::json before = server.state();
  const size_t batchesBefore = server.journalBatches().size();
  app.click(u"删除数据库日志");
  ASSERT_TRUE(app.shows("Quorvel"));
  app.photograph(Screenshots / "windows-cleanup-message.png");
  const Box cleaned = app.answerBox("Quorvel");
  EXPECT_EQ(cleaned.texts, std::vector<std::string>{"删除日志成功！！"});
  EXPECT_FALSE(cleaned.icon);

  const std::vector<std::string> sent = server.journalBatchesSince(batchesBefore);
  ASSERT_EQ(sent.size(), 1u) << "one batch for the cleanup";
  EXPECT_NE(sent[0].find("N'Sales',N'销售数据'"), std::string::npos) << sent[0];
  const nlohmann::json after = server.state();
  for (const std::string name : {"Sales", "销售数据"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(database(after, name)["recovery"], "FULL");
    EXPECT_LT(logSize(after, name), logSize(before, name)) << "the log file shrunk";
  }
  EXPECT_EQ(logSize(after, "inventory"), logSize(before, "inventory")) << "an unchecked database is left alone";

  // A log backup right after the cleanup: the switch to SIMPLE ended the log chain, and the server says so.
  app.click(u"rb3");
  app.click(u"Button1");
  ASSERT_TRUE(app.shows("Quorvel"));
  app.photograph(Screenshots / "windows-refused-backup.png");
  const Box refused = app.answerBox("Quorvel");
  EXPECT_TRUE(refused.icon);
  EXPECT_TRUE(refused.contains("BACKUP LOG cannot be performed because there is no current database backup"))
      << (refused.texts.empty() ? "" : refused.texts[0]);
  EXPECT_TRUE(backupFiles(server).empty());

  app.click(u"rb1");
  app.click(u"Button1");
  const Box backedUp = app.answerBox("Quorvel");
  EXPECT_EQ(backedUp.texts, std::vector<std::string>{"备份成功！！"});
  const std::vector<std::string> files = backupFiles(server);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].rfind("Sales", 0), 0u);
  EXPECT_EQ(files[1].rfind("销售数据", 0), 0u);
  for (const std::string& file : files) EXPECT_TRUE(file.ends_with("_FULL.bak")) << file;

  // Every click into the folder field opens the shell's browser; Escape closes it.
  app.click(u"edt1");
  ASSERT_TRUE(app.shows("Browse for Folder"));
  app.photograph(Screenshots / "windows-folder-browser.png");
  app.key("Escape");
  EXPECT_FALSE(app.shows("Browse for Folder", 1));

  EXPECT_EQ(app.close(), 0);
}

// The first checked database refuses the cleanup: its cause is shown, and the batch went on with the next one,
// through Wine's odbc32 and the host's driver manager.
TEST_F(SlowShrinkTest, AFirstDatabaseRefusedLeavesTheOthersCleaned) {
  testsupport::OdbcClient(server.odbcConnectionString()).run("ALTER DATABASE archive_simple SET OFFLINE");
  QuorvelExe app;
  app.click(u"连接数据库");
  ASSERT_TRUE(server.waitForBatch(ListingQuery, std::chrono::seconds(30)));
  const int sales = rowOf(server, "Sales");
  ASSERT_EQ(rowOf(server, "archive_simple"), 0);
  app.clickRow(0);
  app.key("space");
  for (int row = 0; row < sales; ++row) app.key("Down");
  app.key("space");
  const nlohmann::json before = server.state();
  app.click(u"删除数据库日志");
  const Box refused = app.answerBox("Quorvel");
  EXPECT_TRUE(refused.icon);
  EXPECT_TRUE(refused.contains("The log file of database 'archive_simple' could not be found"))
      << (refused.texts.empty() ? "" : refused.texts[0]);
  const nlohmann::json after = server.state();
  EXPECT_EQ(database(after, "Sales")["recovery"], "FULL");
  EXPECT_LT(logSize(after, "Sales"), logSize(before, "Sales")) << "Sales was cleaned after the refusal";
  EXPECT_EQ(app.close(), 0);
}

// A data link that saves no password: connecting asks for it, in the window's words, and goes on with what is typed.
TEST_F(QuorvelExeTest, ALinkWithoutItsPasswordAsksForIt) {
  testsupport::writeDataLinkFile(dataLinkFile(),
                                 "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=master;"
                                 "Data Source=127.0.0.1," + std::to_string(server.port()));
  QuorvelExe app;
  app.click(u"连接数据库");
  const Box prompt = app.readBox("Quorvel");
  EXPECT_TRUE(prompt.contains(" 上登录名 sa 的密码：")) << (prompt.texts.empty() ? "" : prompt.texts[0]);
  EXPECT_EQ(server.journalCount("login"), 0u) << "nothing is sent before the password is known";
  app.type(server.saPassword());
  app.key("Return");
  EXPECT_TRUE(server.waitForBatch(ListingQuery, std::chrono::seconds(30)));
  EXPECT_EQ(app.close(), 0);
}

TEST_F(QuorvelExeTest, ABatchBeforeTheListingShowsTheMissingConnection) {
  QuorvelExe app;
  app.click(u"删除数据库日志");
  const Box error = app.answerBox("Quorvel");
  EXPECT_TRUE(error.icon);
  EXPECT_EQ(error.texts, std::vector<std::string>{"Missing Connection or ConnectionString."});
  EXPECT_EQ(server.journalCount("login"), 0u);
  EXPECT_EQ(app.close(), 0);
}

// The shell's "open" of .udl files goes to the recorder for this test: Wine has no "Data Link Properties".
TEST_F(QuorvelExeTest, ChoosingTheDataLinkMakesItsFileEmptyAndOpensIt) {
  std::filesystem::remove(dataLinkFile());
  const std::filesystem::path record = driveC() / "quorvel-shell-record.txt";
  std::filesystem::remove(record);
  const std::string recorder = "Z:" + std::string(WINDOWS_BUILD_DIR) + "/shell_recorder.exe";
  const std::string classes = "HKLM\\Software\\Classes\\";
  run("/usr/lib/wine/wine64", {"reg", "add", classes + ".udl", "/ve", "/d", "QuorvelTest.udl", "/f"});
  run("/usr/lib/wine/wine64", {"reg", "add", classes + "QuorvelTest.udl\\shell\\open\\command", "/ve", "/d",
                               "\"" + recorder + "\" \"%1\"", "/f"});
  {
    QuorvelExe app(
        std::vector<std::pair<std::string, std::string>>{{"QUORVEL_SHELL_RECORD", "C:\\quorvel-shell-record.txt"}});
    app.click(u"btn1");
    for (int tries = 0; tries < 100 && !std::filesystem::exists(record); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(app.close(), 0);
  }
  run("/usr/lib/wine/wine64", {"reg", "delete", classes + ".udl", "/f"});
  run("/usr/lib/wine/wine64", {"reg", "delete", classes + "QuorvelTest.udl", "/f"});

  ASSERT_TRUE(std::filesystem::is_regular_file(dataLinkFile()));
  EXPECT_EQ(std::filesystem::file_size(dataLinkFile()), 0u);
  std::ifstream recorded(record);
  std::string line;
  std::getline(recorded, line);
  EXPECT_NE(line.find("\"C:\\Program Files\\Internet Explorer\\MSSQL.udl\""), std::string::npos) << line;
  std::filesystem::remove(record);
}

}  // namespace
}  // namespace windows_e2e
