// The freetds.conf section a connection with a checked certificate is made from, and the private file it is
// written to.

#include "dataaccess/error.h"
#include "dataaccess/freetds_section.h"
#include "dataaccess/private_freetds_conf.h"

#include "named_case.h"
#include "printers.h"

#include "text/strings.h"
#include "text/unicode.h"
#include "utf8_literal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// Each test names its own folders for the private file and puts the environment back.
class PrivateConf : public testing::Test {
 protected:
  void SetUp() override {
    keep("XDG_RUNTIME_DIR");
    keep("TMPDIR");
    keep("FREETDSCONF");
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
  static mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
  }
  static std::string contentOf(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  }

  QTemporaryDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST_F(PrivateConf, IsTheOwnersAloneNamedOnlyWhileInUseAndGoesAfterwards) {
  setenv("XDG_RUNTIME_DIR", dir_.path().toUtf8().constData(), 1);
  setenv("FREETDSCONF", "/etc/freetds/freetds.conf", 1);
  std::string path;
  {
    const dataaccess::PrivateFreeTdsConf conf({q("h"), {}, q("1500")});
    path = conf.path();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), dir_.path().toStdString());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(contentOf(path), dataaccess::freeTdsSection(conf.sectionName(), {q("h"), {}, q("1500")}));
    EXPECT_TRUE(conf.sectionName().starts_with(u"quorvel-"));
    {
      const dataaccess::FreeTdsConfInUse named(conf);
      EXPECT_STREQ(std::getenv("FREETDSCONF"), path.c_str());
    }
    EXPECT_STREQ(std::getenv("FREETDSCONF"), "/etc/freetds/freetds.conf");
    unsetenv("FREETDSCONF");
    {
      const dataaccess::FreeTdsConfInUse named(conf);
    }
    EXPECT_EQ(std::getenv("FREETDSCONF"), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PrivateConf, WithoutARuntimeFolderGoesIntoAFolderOfTheUsersOwn) {
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", dir_.path().toUtf8().constData(), 1);
  const std::string own = dir_.path().toStdString() + "/quorvel-" + std::to_string(getuid());
  {
    const dataaccess::PrivateFreeTdsConf conf({q("h"), {}, {}});
    EXPECT_EQ(std::filesystem::path(conf.path()).parent_path(), own);
    EXPECT_EQ(modeOf(own), 0700u);
    EXPECT_EQ(modeOf(conf.path()), 0600u);
  }
  // A folder of that name that others may enter, or that is a link, is not used.
  ASSERT_EQ(chmod(own.c_str(), 0755), 0);
  EXPECT_THROW(dataaccess::PrivateFreeTdsConf({q("h"), {}, {}}), dataaccess::Error);
  ASSERT_EQ(rmdir(own.c_str()), 0);
  ASSERT_EQ(symlink(dir_.path().toUtf8().constData(), own.c_str()), 0);
  EXPECT_THROW(dataaccess::PrivateFreeTdsConf({q("h"), {}, {}}), dataaccess::Error);
}

}  // namespace
