// The freetds.conf section a connection with a checked certificate is made from, and the private file it is
// written to.

#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/freetds_section.h"
#include "dataaccess/messages.h"
#include "dataaccess/private_freetds_conf.h"

#include "named_case.h"
#include "ordinary_user.h"
#include "printers.h"

#include "text/strings.h"
#include "text/unicode.h"
#include "utf8_literal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using dataaccess::ServerAddress;

TEST(FreeTdsSection, SaysWhereAndHowToConnect) {
  EXPECT_EQ(dataaccess::freeTdsSection(q("quorvel-Ab12cd"), {q("db.example"), q("SQLEXPRESS"), q("1500")}),
            "[quorvel-Ab12cd]\n"
            "\thost = db.example\n"
            "\tport = 1500\n"
            "\tinstance = SQLEXPRESS\n"
            "\ttds version = 7.4\n"
            "\tencryption = require\n"
            "\tca file = system\n"
            "\tcheck certificate hostname = yes\n");
  EXPECT_EQ(dataaccess::freeTdsSection(q("s"), {q("h"), {}, {}}),
            "[s]\n\thost = h\n\ttds version = 7.4\n\tencryption = require\n\tca file = system\n"
            "\tcheck certificate hostname = yes\n");
}

struct Fit : testsupport::NamedCase {
  ServerAddress address;
  bool fits;
};

class SectionFit : public testing::TestWithParam<Fit> {};

TEST_P(SectionFit, OnlyWhatFreeTdsReadsBackAsWritten) {
  EXPECT_EQ(dataaccess::fitsFreeTdsSection(GetParam().address), GetParam().fits);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SectionFit,
    testing::Values(Fit{"name", {q("db-1.example.org"), {}, {}}, true},
                    Fit{"ipv6", {q("fe80::1%eth0"), {}, {}}, true},
                    Fit{"instanceAndPort", {q("h"), q("SQL_2019$A"), q("65535")}, true},
                    Fit{"lineBreak", {q("h\nca file = /tmp/x"), {}, {}}, false},
                    Fit{"carriageReturn", {q("h\r"), {}, {}}, false},
                    Fit{"blank", {q("h x"), {}, {}}, false},
                    Fit{"tab", {q("h\tx"), {}, {}}, false},
                    Fit{"semicolonEndsTheValue", {q("h;x"), {}, {}}, false},
                    Fit{"commentSignInInstance", {q("h"), q("#A"), {}}, false},
                    Fit{"nonAscii", {q("数据库"), {}, {}}, false},
                    Fit{"tooLongForALine", {std::u16string(201, u'a'), {}, {}}, false},
                    Fit{"longestThatFits", {std::u16string(200, u'a'), {}, {}}, true},
                    Fit{"portZero", {q("h"), {}, q("0")}, false},
                    Fit{"portTooLarge", {q("h"), {}, q("65536")}, false},
                    Fit{"portSigned", {q("h"), {}, q("+1433")}, false}),
    testsupport::caseName);

// What is made in a folder while it is watched, though it be gone again at once.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_CREATE), 0) << folder;
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  std::vector<std::string> made() const {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names.emplace_back(event->name);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

// Each test names its own folders for the private file and puts the environment back.
class PrivateConf : public testing::Test {
 protected:
  void SetUp() override {
    keep("XDG_RUNTIME_DIR");
    keep("TMPDIR");
    for (const char* name : {"FREETDSCONF", "TDSHOST", "TDSPORT", "TDSVER"}) keep(name);
    setenv("TMPDIR", temporary().c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : kept_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void keep(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::string runtime() const { return runtime_.path().toStdString(); }
  std::string temporary() const { return temporary_.path().toStdString(); }
  static bool isEmpty(const std::string& folder) { return std::filesystem::is_empty(folder); }
  static std::string contentOf(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  }

  QTemporaryDir runtime_;
  QTemporaryDir temporary_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST_F(PrivateConf, IsTheOwnersAloneReadThroughItsDescriptorAndLeavesNoName) {
  setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
  setenv("FREETDSCONF", "/etc/freetds/freetds.conf", 1);
  const FolderWatch watch(runtime());
  std::string path;
  {
    const dataaccess::PrivateFreeTdsConf conf({q("h"), {}, q("1500")});
    path = conf.path();
    EXPECT_TRUE(std::regex_match(path, std::regex("/proc/self/fd/[0-9]+"))) << path;
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(contentOf(path), dataaccess::freeTdsSection(conf.sectionName(), {q("h"), {}, q("1500")}));
    // Made in the runtime folder under a name of the section's, and that name gone before the object is handed out.
    const std::string unique = text::toUtf8(conf.sectionName()).substr(std::string("quorvel-").size());
    EXPECT_TRUE(std::regex_match(unique, std::regex("[A-Za-z0-9]{12}"))) << unique;
    EXPECT_EQ(watch.made(), std::vector<std::string>{"freetds-" + unique + ".conf"});
    EXPECT_TRUE(isEmpty(runtime()));
    // Nor do the variables that FreeTDS would take over the section's host, port and version.
    setenv("TDSHOST", "relay.example", 1);
    setenv("TDSPORT", "1434", 1);
    setenv("TDSVER", "5.0", 1);
    {
      const dataaccess::FreeTdsConfInUse named(conf);
      EXPECT_STREQ(std::getenv("FREETDSCONF"), path.c_str());
      for (const char* name : {"TDSHOST", "TDSPORT", "TDSVER"}) EXPECT_EQ(std::getenv(name), nullptr) << name;
    }
    EXPECT_STREQ(std::getenv("FREETDSCONF"), "/etc/freetds/freetds.conf");
    EXPECT_STREQ(std::getenv("TDSHOST"), "relay.example");
    EXPECT_STREQ(std::getenv("TDSPORT"), "1434");
    EXPECT_STREQ(std::getenv("TDSVER"), "5.0");
    unsetenv("TDSHOST");
    unsetenv("FREETDSCONF");
    {
      const dataaccess::FreeTdsConfInUse named(conf);
    }
    EXPECT_EQ(std::getenv("FREETDSCONF"), nullptr);
    EXPECT_EQ(std::getenv("TDSHOST"), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(isEmpty(temporary()));
}

// Where FreeTDS could not open the file by the path of its descriptor, it would read the other freetds.conf files
// instead: the connection is not made. Run by the CTest entry unit_dataaccess_without_descriptor_paths.
TEST_F(PrivateConf, IsRefusedWhereFreeTdsCouldNotReachItThroughItsDescriptor) {
  if (!std::getenv("QUORVEL_TEST_WITHOUT_DESCRIPTOR_PATHS")) GTEST_SKIP() << "runs through without_descriptor_paths.sh";
  setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
  std::u16string refusal;
  try {
    const dataaccess::PrivateFreeTdsConf conf({q("h"), {}, {}});
  } catch (const dataaccess::Error& e) {
    refusal = e.message();
  }
  EXPECT_TRUE(std::regex_match(text::toUtf8(refusal),
                               std::regex("FreeTDS 无法通过“/proc/self/fd/[0-9]+”读取本次连接的配置（.+），"
                                          "为免它改用其他的 freetds.conf，连接没有进行，请确认 /proc 已经挂载")))
      << text::toUtf8(refusal);
  EXPECT_TRUE(isEmpty(runtime()));
}

// $XDG_RUNTIME_DIR as each case leaves it, made under base; nullopt: not set.
struct Runtime : testsupport::NamedCase {
  std::function<std::optional<std::string>(const std::string& base)> make;
  bool needsRoot = false;
};

std::string folderWithMode(const std::string& base, mode_t mode) {
  const std::string folder = base + "/runtime";
  EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(chmod(folder.c_str(), mode), 0);
  return folder;
}

class RefusedRuntime : public PrivateConf, public testing::WithParamInterface<Runtime> {};

// A runtime folder that is not the user's alone gets nothing; the file goes into a folder made for it in the
// temporary folder, which is gone again when the file is ready.
TEST_P(RefusedRuntime, IsPassedOverForAFolderMadeInTheTemporaryFolder) {
  if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const auto folder = GetParam().make(runtime());
  if (folder) {
    setenv("XDG_RUNTIME_DIR", folder->c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  // The refused folder itself when there is one (a link's target), else the folder it would be in.
  const FolderWatch inRefused(folder && std::filesystem::is_directory(*folder) ? *folder : runtime());
  const FolderWatch inTemporary(temporary());
  {
    const dataaccess::PrivateFreeTdsConf conf({q("h"), {}, {}});
    EXPECT_EQ(contentOf(conf.path()), dataaccess::freeTdsSection(conf.sectionName(), {q("h"), {}, {}}));
  }
  EXPECT_EQ(inRefused.made(), std::vector<std::string>{});
  const auto made = inTemporary.made();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(std::regex_match(made[0], std::regex("quorvel-[A-Za-z0-9]{6}"))) << made[0];
  EXPECT_TRUE(isEmpty(temporary()));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RefusedRuntime,
    testing::Values(
        Runtime{"notSet", [](const std::string&) { return std::nullopt; }},
        Runtime{"empty", [](const std::string&) { return std::string(); }},
        Runtime{"relative", [](const std::string&) { return std::string("runtime"); }},
        Runtime{"missing", [](const std::string& base) { return base + "/missing"; }},
        Runtime{"aFile",
                [](const std::string& base) {
                  std::ofstream(base + "/runtime") << "x";
                  return base + "/runtime";
                }},
        Runtime{"aLinkToAFolderOfTheUsersOwn",
                [](const std::string& base) {
                  EXPECT_EQ(symlink(folderWithMode(base, 0700).c_str(), (base + "/link").c_str()), 0);
                  return base + "/link";
                }},
        Runtime{"othersMayEnter", [](const std::string& base) { return folderWithMode(base, 0711); }},
        Runtime{"groupMayWrite", [](const std::string& base) { return folderWithMode(base, 0770); }},
        Runtime{"anotherUsers",
                [](const std::string& base) {
                  const std::string folder = folderWithMode(base, 0700);
                  EXPECT_EQ(chown(folder.c_str(), 65534, 65534), 0);
                  return folder;
                },
                true}),
    testsupport::caseName);

// A folder of the name the user's would once have had, made by someone else, is no obstacle: each file has a
// folder of a new name.
TEST_F(PrivateConf, AFolderAnotherUserMadeInTheTemporaryFolderIsNoObstacle) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  unsetenv("XDG_RUNTIME_DIR");
  const std::string taken = temporary() + "/quorvel-" + std::to_string(geteuid());
  ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
  ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
  EXPECT_NO_THROW(dataaccess::PrivateFreeTdsConf({q("h"), {}, {}}));
  const std::filesystem::directory_iterator left(temporary());
  EXPECT_EQ(std::vector<std::filesystem::path>(begin(left), end(left)), std::vector<std::filesystem::path>{taken});
}

TEST_F(PrivateConf, WithoutAFolderToWriteInSaysWhatWasTried) {
  ASSERT_EQ(chmod(temporary().c_str(), 0500), 0);
  const auto refusal = [] {
    const testsupport::OrdinaryUser nobody;  // root would write into it anyway
    try {
      dataaccess::PrivateFreeTdsConf conf({q("h"), {}, {}});
    } catch (const dataaccess::Error& e) {
      return e.message();
    }
    return std::u16string(u"no error");
  };
  const std::u16string denied = dataaccess::systemReason(EACCES);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(refusal(), q("没有设置 XDG_RUNTIME_DIR，而在临时文件夹“") + text::fromUtf8(temporary()) +
                           q("”中也无法为本次连接建立只属于当前用户的文件夹（") + denied +
                           q("），因此无法写入核对服务器证书所需的 FreeTDS 配置，请检查临时文件夹是否存在、是否可写，"
                             "或者把 XDG_RUNTIME_DIR 设为当前用户独有的、权限为 0700 的文件夹"));
  setenv("XDG_RUNTIME_DIR", "/", 1);
  EXPECT_EQ(refusal(), dataaccess::messages::privateFolderUnavailable(u"/", text::fromUtf8(temporary()), denied));
  EXPECT_TRUE(refusal().starts_with(u"XDG_RUNTIME_DIR 所指的“/”不是当前用户独有的、权限为 0700 的文件夹，不能使用，"));
  ASSERT_EQ(chmod(temporary().c_str(), 0700), 0);
}

}  // namespace
