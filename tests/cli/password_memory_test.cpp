// The password in a running quorvel-cli, seen as another process of the same user and as root see it: the program
// runs as "nobody", the password from QUORVEL_PASSWORD, and is looked at while the server takes its time over the
// backup, connected and with every copy it needs made. Root only (skipped elsewhere): only root can run the program
// as another user and read the memory of a process that keeps it to itself.

#include "data_link_file.h"
#include "odbc_client.h"
#include "server_databases.h"
#include "standin_server.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string Password = "Qv-Wiped-7f3k-Pass";

std::string utf16le(const std::string& ascii) {
  std::string bytes;
  for (const char c : ascii) bytes += {c, '\0'};
  return bytes;
}

std::string readAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

size_t occurrences(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

// How often the bytes occur in the process's readable memory, region by region as /proc/PID/maps lists them.
size_t inMemory(qint64 pid, const std::string& bytes) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::ifstream memory("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  size_t count = 0;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, name;
    fields >> range >> permissions >> offset >> device >> inode >> name;
    if (permissions[0] != 'r' || name == "[vvar]" || name == "[vsyscall]") continue;
    const unsigned long begin = std::stoul(range.substr(0, range.find('-')), nullptr, 16);
    const unsigned long end = std::stoul(range.substr(range.find('-') + 1), nullptr, 16);
    // In pieces that overlap by less than the bytes' length, so that each occurrence is counted once.
    constexpr unsigned long Piece = 1 << 20;
    std::string piece;
    for (unsigned long at = begin; at < end; at += Piece) {
      piece.assign(std::min(Piece + bytes.size() - 1, end - at), '\0');
      memory.clear();
      memory.seekg(std::streamoff(at));
      if (!memory.read(piece.data(), std::streamsize(piece.size()))) break;
      count += occurrences(piece, bytes);
    }
  }
  return count;
}

TEST(PasswordInMemory, IsKeptFromOthersAndHeldOnlyWhereTheRunNeedsIt) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "runs the program as nobody, which needs root";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;

  testsupport::StandinOptions options;
  options.saPassword = Password;
  options.delays = {"backup=30"};  // ended by the test long before
  const testsupport::StandinServer server(options);
  fs::create_directories(server.stateDir() / "disks" / "D" / "SQLBAK");
  testsupport::OdbcClient admin(server.odbcConnectionString());
  testsupport::createDatabase(admin, "Sales");

  // A data link that saves no password, readable by nobody.
  QTemporaryDir dir;
  fs::permissions(dir.path().toStdString(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const std::string link = dir.filePath(QStringLiteral("backup.udl")).toStdString();
  testsupport::writeDataLinkFile(link, "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial "
                                       "Catalog=master;Data Source=127.0.0.1," + std::to_string(server.port()));

  QProcess cli;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QUORVEL_PASSWORD"), QString::fromStdString(Password));
  cli.setProcessEnvironment(environment);
  cli.setChildProcessModifier([uid, gid] {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(125);
  });
  cli.start(QStringLiteral(QUORVEL_CLI), {QStringLiteral("--data-link"), QString::fromStdString(link),
                                          QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full"),
                                          QStringLiteral("--folder"), QStringLiteral("D:\\SQLBAK"),
                                          QStringLiteral("Sales")});
  ASSERT_TRUE(cli.waitForStarted(10000));
  // Until the server has the backup batch (polled, at most 20 s): the login is done by then.
  bool backingUp = false;
  for (int tries = 0; tries < 400 && !backingUp && cli.state() == QProcess::Running; ++tries) {
    for (const std::string& batch : server.journalBatches())
      backingUp = backingUp || batch.find("backup database") != std::string::npos;
    if (!backingUp) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(backingUp) << cli.readAllStandardError().toStdString();
  const qint64 pid = cli.processId();
  const std::string proc = "/proc/" + std::to_string(pid);

  // Non-dumpable: the kernel gives its /proc files to root, not to the process's user, so that no other process of
  // that user can attach to it or read its memory, and it leaves no core file.
  struct stat status {};
  ASSERT_EQ(stat((proc + "/mem").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u) << "the process is dumpable: its memory is its user's to read";
  // The variable's value is gone from the environment, which the process's memory holds.
  EXPECT_EQ(occurrences(readAll(proc + "/environ"), Password), 0u);
  // Two copies in UTF-16: the variable's, which the other servers of a run may still need, and the connection
  // string the query keeps to connect again. FreeTDS keeps its own in UTF-8, which is not the program's to wipe.
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's program keeps its heap among terabytes of reserved memory, which cannot be read through.
  std::cout << "the copies in memory are counted in the release build only\n";
#else
  EXPECT_LE(inMemory(pid, utf16le(Password)), 2u);
#endif

  ::kill(pid_t(pid), SIGKILL);
  cli.waitForFinished(10000);
}

}  // namespace
