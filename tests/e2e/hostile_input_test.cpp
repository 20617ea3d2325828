// Names and folders made to break the quoting, through the whole road (list, check, clean, back up): each action
// works on exactly the database checked and the folder typed, and every other database stays as it was.

#include "road_fixture.h"
#include "server_databases.h"
#include "tsql_quoting.h"

#include "MSSQLlogmove/click_line_edit.h"
#include "text/unicode.h"

#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

using testsupport::bracketed;
using testsupport::quoted;

// 128 characters, SQL Server's longest name, Chinese among them; its backup file name still fits the 255 bytes
// that the stand-in's Linux disk allows in a file name.
std::string longestName() {
  std::string name;
  for (int i = 0; i < 120; ++i) name += char('a' + i % 26);
  return name + "最长的数据库名字";
}

// The names that some quoting mistake would turn into other statements or other databases, and the databases
// such a mistake would reach instead.
const std::vector<std::string> HostileNames{
    "x'); DROP DATABASE y; --",
    "x]; DROP DATABASE y; --",
    "x' + (select 1) + '",
    "N'",
    "  padded  ",
    "a%",
    "a_c",
    "📦 备份库 😀",
    longestName(),
    "Case",
    "CASE",
    "quoted_log",
};
const std::vector<std::string> Bystanders{"y", "x", "padded", "ab", "abc", "case_", "sales"};

// The log file of quoted_log has a logical name that needs quoting of its own.
const std::string QuotedLogName = "it's \"the\" log ]'";

class HostileInput : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    testsupport::StandinOptions options;
    options.extraArguments = {"--collation", "cs"};  // so that Case and CASE can both exist
    startServer(options);
    for (const auto& name : Bystanders) {
      testsupport::createDatabase(*admin, name);
      prepare(name);
    }
    for (const auto& name : HostileNames) {
      if (name == "quoted_log") {
        admin->run("CREATE DATABASE quoted_log ON (NAME = quoted_log, FILENAME = N'C:\\quoted_log.mdf') LOG ON (NAME = " +
                   quoted(QuotedLogName) + ", FILENAME = N'C:\\quoted_log.ldf')");
      } else {
        testsupport::createDatabase(*admin, name);
      }
      prepare(name);
    }
    fs::create_directories(server->stateDir() / "disks" / "D" / "SQLBAK");
    writeDataLink();
  }

  // SIMPLE, with a log grown past its size, so that the cleanup shows: FULL afterwards, the log shrunk.
  void prepare(const std::string& name) {
    admin->run("ALTER DATABASE " + bracketed(name) + " SET RECOVERY SIMPLE");
    testsupport::growLog(*admin, name, 3000);
  }

  static std::set<std::string> names(const nlohmann::json& state) {
    std::set<std::string> result;
    for (const auto& db : state["databases"]) result.insert(db["name"].get<std::string>());
    return result;
  }
  static nlohmann::json entry(const nlohmann::json& state, const std::string& name) {
    for (const auto& db : state["databases"])
      if (db["name"] == name) return db;
    return nullptr;
  }

  // Lists, checks only this name, cleans and backs up with the folder as it stands in the window.
  void walkTheRoad(const std::string& name) {
    fakes.errors.clear();
    fakes.messages.clear();
    QTest::mouseClick(window->连接数据库, Qt::LeftButton);
    check(QString::fromStdString(name));
    QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);
    QTest::mouseClick(window->Button1, Qt::LeftButton);
  }
};

TEST_F(HostileInput, EachNameIsCleanedAndBackedUpAsExactlyThatDatabase) {
  for (const auto& name : HostileNames) {
    SCOPED_TRACE(name);
    const nlohmann::json before = server->state();
    const long logBefore = testsupport::logSize(*admin, name);
    const size_t batchesBefore = server->journalBatches().size();

    walkTheRoad(name);

    EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
    EXPECT_EQ(fakes.messages, (QStringList{QStringLiteral("删除日志成功！！"), QStringLiteral("备份成功！！")}));
    EXPECT_EQ(server->journalBatches().size(), batchesBefore + 3);
    const nlohmann::json after = server->state();
    EXPECT_EQ(names(after), names(before));
    for (const auto& other : names(before)) {
      if (other != name) {
        EXPECT_EQ(entry(after, other), entry(before, other)) << other << " was changed";
      }
    }
    const nlohmann::json cleaned = entry(after, name);
    EXPECT_EQ(cleaned["recovery"], "FULL");
    EXPECT_LT(testsupport::logSize(*admin, name), logBefore);

    ASSERT_EQ(after["backups"].size(), before["backups"].size() + 1);
    const nlohmann::json& backup = after["backups"].back();
    EXPECT_EQ(backup["database"], name);
    const std::string device = backup["device"];
    const std::string prefix = "D:\\SQLBAK\\" + name;
    ASSERT_TRUE(device.starts_with(prefix) && device.ends_with("_FULL.bak")) << device;
    EXPECT_TRUE(std::regex_match(device.substr(prefix.size()), std::regex("[0-9]{14}_FULL\\.bak")));
    EXPECT_TRUE(fs::is_regular_file(server->stateDir() / "disks" / "D" / "SQLBAK" / device.substr(10)));
  }
}

// The folder is a path on the server, taken as typed: the backup is written to that folder plus "\" plus the name,
// whatever the folder holds.
// A folder of that many characters, counted as the server counts them, Chinese among them.
std::string longFolder(int characters) {
  std::string folder = "D:\\";
  while (QString::fromStdString(folder).size() < characters)
    folder += "长路径folder_" + std::to_string(folder.size()) + "\\";
  return (QString::fromStdString(folder).left(characters - 1) + QStringLiteral("x")).toStdString();
}

// The longest file name the server takes is 259 characters: the folder, "\", "sales", 14 digits, "_FULL.bak".
constexpr int LongestFolderForSales = 259 - 1 - 5 - 14 - 9;

TEST_F(HostileInput, EachFolderIsUsedAsTyped) {
  const std::string longest = longFolder(LongestFolderForSales);

  struct Case {
    const char* name;
    std::string folder;  // as typed
    fs::path local;      // where the stand-in keeps it, below its disks
  };
  const std::vector<Case> cases{
      {"single quote", "D:\\it's here", "D/it's here"},
      {"both quotes on a Linux path", "/var/opt/mssql/it's \"quoted\"", "root/var/opt/mssql/it's \"quoted\""},
      {"Chinese", "D:\\数据库备份", "D/数据库备份"},
      {"the longest the server takes", longest, fs::path("D") / longest.substr(3)},
      {"the root of a drive", "D:\\", "D"},
      {"a trailing backslash", "D:\\SQLBAK\\", "D/SQLBAK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string local = (server->stateDir() / "disks" / c.local).string();
    std::replace(local.begin(), local.end(), '\\', '/');
    fs::create_directories(local);
    window->edt1->setText(QString::fromStdString(c.folder));
    const nlohmann::json before = server->state();

    walkTheRoad("sales");

    EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
    EXPECT_EQ(fakes.messages.size(), 2);
    const nlohmann::json after = server->state();
    ASSERT_EQ(after["backups"].size(), before["backups"].size() + 1);
    const std::string device = after["backups"].back()["device"];
    const std::string prefix = c.folder + "\\sales";
    EXPECT_TRUE(device.starts_with(prefix)) << device;
    EXPECT_TRUE(std::regex_match(device.substr(prefix.size()), std::regex("[0-9]{14}_FULL\\.bak"))) << device;
    EXPECT_TRUE(fs::is_regular_file(fs::path(local) / ("sales" + device.substr(prefix.size())))) << device;
    EXPECT_EQ(window->edt1->text(), QString::fromStdString(c.folder));
  }
}

// One character more, and the server refuses the file name before it looks for the folder: the window shows the
// server's own words, with the cleanup's message before them.
TEST_F(HostileInput, AFolderTooLongForTheServerShowsItsRefusal) {
  window->edt1->setText(QString::fromStdString(longFolder(LongestFolderForSales + 1)));
  walkTheRoad("sales");
  EXPECT_EQ(fakes.errors, QStringList{QStringLiteral(
                              "The length of device name provided exceeds supported limit (maximum length is:259). "
                              "Reissue the BACKUP statement with a valid device name.")});
  EXPECT_EQ(fakes.messages, QStringList{QStringLiteral("删除日志成功！！")});
  EXPECT_TRUE(server->state()["backups"].empty());
}

// An empty folder gives "\" and the name, a path the server cannot open: its refusal is shown as it is.
TEST_F(HostileInput, AnEmptyFolderIsSentAsItIs) {
  window->edt1->setText(QString());
  walkTheRoad("sales");
  ASSERT_EQ(fakes.errors.size(), 1);
  EXPECT_TRUE(fakes.errors[0].startsWith(QStringLiteral("Cannot open backup device '\\sales")))
      << fakes.errors[0].toStdString();
  EXPECT_EQ(fakes.messages, QStringList{QStringLiteral("删除日志成功！！")});
  EXPECT_THAT(server->journalBatches().back(), HasSubstr("set @fileName = N'\\' + REPLACE("));
  EXPECT_TRUE(server->state()["backups"].empty());
}

// A login's password travels to the server and nowhere else: not into a batch, an error, or a file of ours.
TEST_F(HostileInput, APasswordNeverLeavesTheLogin) {
  const std::string password = server->saPassword();
  const std::string wrong = "Wrong'pw;\"1";
  // Saved without the password ("允许保存密码" not ticked): the tool asks for it.
  testsupport::writeDataLinkFile(dataLinkFile().toStdString(),
                                 "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=master;"
                                 "Data Source=127.0.0.1," + std::to_string(server->port()));
  std::string answer = wrong;
  window->qry1.setPasswordPrompt(
      [&](const std::u16string&, const std::u16string&) { return std::optional(text::fromUtf8(answer)); });
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  ASSERT_EQ(fakes.errors.size(), 1);
  answer = password;
  window->edt1->setText(QStringLiteral("D:\\SQLBAK"));
  walkTheRoad("sales");
  EXPECT_EQ(fakes.messages.size(), 2) << fakes.errors.join('\n').toStdString();

  const auto utf16 = [](const std::string& text) {
    std::string bytes;
    for (const QChar c : QString::fromStdString(text)) bytes += {char(c.unicode() & 0xFF), char(c.unicode() >> 8)};
    return bytes;
  };
  for (const std::string& secret : {password, wrong}) {
    for (const auto& line : server->journal()) EXPECT_THAT(line, Not(HasSubstr(secret)));
    for (const QString& error : fakes.errors) EXPECT_THAT(error.toStdString(), Not(HasSubstr(secret)));
    for (const auto& file : fs::recursive_directory_iterator(dataLinkFolder.path().toStdString())) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_THAT(bytes, Not(HasSubstr(secret))) << file.path();
      EXPECT_THAT(bytes, Not(HasSubstr(utf16(secret)))) << file.path();
    }
  }
}

}  // namespace
