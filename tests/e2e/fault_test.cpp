// The window when the server or the data link file fails it: the error shown, the window still usable, the
// server's state what it finished before the fault, and the next click working again once the fault is gone.

#include "road_fixture.h"

#include <QPushButton>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

class Faults : public RoadTest {
 protected:
  std::string fileBytes(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// Killed while the second of three databases is being shrunk: the first has been cleaned, the other two are as
// they were.
TEST_F(Faults, ServerStoppedInTheMiddleOfACleanupKeepsWhatItFinishedAndServesAgainOnceBack) {
  testsupport::StandinOptions options;
  options.delays = {"shrink=2"};
  startServer(options);
  for (const char* name : {"a1", "a2", "a3"}) {
    admin->run(std::string("CREATE DATABASE ") + name);
    admin->run(std::string("ALTER DATABASE ") + name + " SET RECOVERY SIMPLE");
    admin->run(std::string("DBCC STANDIN_GROWLOG (") + name + ", 4000)");
  }
  const auto logSizeBefore = database("a2")["files"][1]["size"];
  writeDataLink();
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  ASSERT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  for (const char* name : {"a1", "a2", "a3"}) check(QString::fromLatin1(name));

  // The click blocks this thread until the batch ends, so another one watches the server's state and kills it.
  const pid_t pid = pid_t(server->pid());
  std::atomic<bool> killed = false;
  std::thread killer([&] {
    for (int tries = 0; tries < 500 && !killed; ++tries) {
      try {
        if (recovery("a1") == "FULL") {
          ::kill(pid, SIGKILL);
          killed = true;
        }
      } catch (const std::exception&) {  // the state file read between two saves
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);
  killer.join();
  ASSERT_TRUE(killed);

  ASSERT_EQ(fakes.errors.size(), 1);
  EXPECT_THAT(fakes.errors[0].toStdString(), StartsWith("与服务器的连接已断开"));
  EXPECT_TRUE(fakes.messages.isEmpty());
  EXPECT_EQ(checkedNames(), (QStringList{"a1", "a2", "a3"}));

  // While the server is away the next click says the connection is gone. Stopping the killed server reaps it and
  // holds its port until the restart, so that no other test's server takes it meanwhile.
  server->stop();
  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);
  ASSERT_EQ(fakes.errors.size(), 2);
  EXPECT_THAT(fakes.errors[1].toStdString(),
              StartsWith("与服务器的连接已断开，重新连接失败：无法访问服务器“127.0.0.1," +
                         std::to_string(server->port()) + "”"));

  server->restart();
  EXPECT_EQ(recovery("a1"), "FULL");
  EXPECT_LT(database("a1")["files"][1]["size"], logSizeBefore);
  EXPECT_EQ(recovery("a2"), "SIMPLE");
  EXPECT_EQ(database("a2")["files"][1]["size"], logSizeBefore);
  EXPECT_EQ(recovery("a3"), "SIMPLE");

  // Back with the first connection's properties, not the data link file's current content.
  std::ofstream(dataLinkFile().toStdString(), std::ios::trunc) << "garbage";
  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);
  EXPECT_EQ(fakes.errors.size(), 2) << fakes.errors.join('\n').toStdString();
  EXPECT_EQ(fakes.messages, QStringList{QStringLiteral("删除日志成功！！")});
  for (const char* name : {"a1", "a2", "a3"}) EXPECT_EQ(recovery(name), "FULL") << name;
}

// The command time-out cut short so that the test stays short: the driver cancels the request, the database being
// worked on stays where the server stopped (SIMPLE), the next one is not reached, and the connection serves on.
TEST_F(Faults, ServerSlowerThanTheCommandTimeOutIsCancelledAndTheWindowGoesOn) {
  testsupport::StandinOptions options;
  options.delays = {"shrink=3"};
  startServer(options);
  admin->run("CREATE DATABASE b1");
  admin->run("CREATE DATABASE b2");
  admin->run("ALTER DATABASE b2 SET RECOVERY BULK_LOGGED");
  writeDataLink();
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  check(QStringLiteral("b1"));
  check(QStringLiteral("b2"));
  window->qry1.setCommandTimeout(1);
  fs::create_directories(server->stateDir() / "disks" / "D" / "SQLBAK");
  const size_t loginsBefore = server->journalCount("login");

  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);

  EXPECT_EQ(fakes.errors, QStringList{QStringLiteral("Timeout expired.")});
  EXPECT_TRUE(fakes.messages.isEmpty());
  EXPECT_EQ(server->journalCount("attention"), 1u);
  EXPECT_EQ(recovery("b1"), "SIMPLE");
  EXPECT_EQ(recovery("b2"), "BULK_LOGGED");
  EXPECT_EQ(checkedNames(), (QStringList{"b1", "b2"}));

  QTest::mouseClick(window->Button1, Qt::LeftButton);
  EXPECT_EQ(fakes.errors.size(), 1) << fakes.errors.join('\n').toStdString();
  EXPECT_EQ(fakes.messages, QStringList{QStringLiteral("备份成功！！")});
  EXPECT_EQ(server->state()["backups"].size(), 2u);
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  EXPECT_EQ(fakes.errors.size(), 1);
  EXPECT_TRUE(listed().contains(QStringLiteral("b2")));
  EXPECT_EQ(server->journalCount("login"), loginsBefore);
}

// A first start lists the databases; before the second, the file is damaged. Every action of the second start
// shows the data-access layer's error naming the file, nothing reaches the server, and the file stays as it was.
TEST_F(Faults, DataLinkFileDamagedBetweenTwoStartsIsNamedAndLeftAlone) {
  startServer();
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* says;
  };
  const std::vector<Case> cases{
      {"removed", [](const fs::path& p) { fs::remove(p); }, "找不到数据链接文件"},
      {"emptied", [](const fs::path& p) { std::ofstream(p, std::ios::trunc); }, "是空的"},
      {"binary garbage",
       [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11); },
       "不是数据链接文件"},
      {"text garbage", [](const fs::path& p) { std::ofstream(p, std::ios::trunc) << "[oledb]\r\nnot=an;init string\"\r\n"; },
       "不是数据链接文件"},
      {"cut within its first lines",
       [](const fs::path& p) {
         std::ifstream in(p, std::ios::binary);
         std::string bytes{std::istreambuf_iterator<char>(in), {}};
         in.close();
         std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes.substr(0, 41);
       },
       "不是数据链接文件"},
      {"a folder in its place",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "找不到数据链接文件"},
  };
  const fs::path file = dataLinkFile().toStdString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    writeDataLink();
    {
      TMSSQL first(fakes.services(), dataLinkFile());
      first.连接数据库Click(nullptr);
      ASSERT_GT(first.chklst1->count(), 0);
    }
    c.damage(file);
    const bool existed = fs::exists(file);
    const std::string bytes = fs::is_regular_file(file) ? fileBytes(file) : std::string();
    const auto written = existed ? fs::last_write_time(file) : fs::file_time_type();
    const size_t requestsBefore = server->journal().size();
    fakes.errors.clear();

    TMSSQL second(fakes.services(), dataLinkFile());
    second.show();
    QTest::mouseClick(second.连接数据库, Qt::LeftButton);
    QTest::mouseClick(second.删除数据库日志, Qt::LeftButton);
    QTest::mouseClick(second.Button1, Qt::LeftButton);

    ASSERT_EQ(fakes.errors.size(), 3);
    for (const QString& error : fakes.errors) {
      EXPECT_THAT(error.toStdString(), HasSubstr("“" + file.string() + "”"));
      EXPECT_THAT(error.toStdString(), HasSubstr(c.says));
    }
    EXPECT_EQ(second.chklst1->count(), 0);
    EXPECT_TRUE(fakes.messages.isEmpty());
    EXPECT_EQ(server->journal().size(), requestsBefore);
    EXPECT_EQ(fs::exists(file), existed);
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(fileBytes(file), bytes);
      EXPECT_EQ(fs::last_write_time(file), written);
    }
  }
}

}  // namespace
