// quorvel-cli on data links whose values try to change the ODBC connection, as a scheduled run meets them: the
// drivers are those of a private registry, the tests' recording driver under FreeTDS's name and a canary that
// must never be loaded (tests/odbc_driver). The recording driver refuses every connection quoting the string it
// was given, password included, so what the program reports shows whether the password is taken out.

#include "cli_process.h"
#include "data_link_file.h"

#include "dataaccess/init_string.h"
#include "text/unicode.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using testing::HasSubstr;
using testing::Not;

struct HostileLink {
  const char* name;
  dataaccess::InitProperties link;
  std::string environmentPassword;  // QUORVEL_PASSWORD, for a link that saves none
  std::string secret;               // what must not be shown
};

std::u16string canaryPath() { return text::fromUtf8(CANARY_DRIVER); }

class CliHostileLink : public testing::TestWithParam<HostileLink> {
 protected:
  CliHostileLink() {
    const fs::path dir = dir_.path().toStdString();
    std::ofstream(dir / "odbcinst.ini") << "[FreeTDS]\nDriver=" << RECORDING_DRIVER << "\n[Canary]\nDriver="
                                        << CANARY_DRIVER << "\n";
  }
  fs::path file(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }

  CliResult run() const {
    testsupport::writeDataLinkFile(file("MSSQL.udl"), text::toUtf8(dataaccess::composeInitString(GetParam().link)));
    QProcessEnvironment environment = clitest::withoutPassword();
    environment.insert(QStringLiteral("ODBCSYSINI"), dir_.path());
    environment.insert(QStringLiteral("ODBCINSTINI"), QStringLiteral("odbcinst.ini"));
    environment.insert(QStringLiteral("QUORVEL_ODBC_RECORD"), QString::fromStdString(file("recorded").string()));
    environment.insert(QStringLiteral("QUORVEL_CANARY_MARK"), QString::fromStdString(file("canary-loaded").string()));
    if (!GetParam().environmentPassword.empty())
      environment.insert(QStringLiteral("QUORVEL_PASSWORD"), QString::fromStdString(GetParam().environmentPassword));
    return clitest::runCli({QStringLiteral("--data-link"), QString::fromStdString(file("MSSQL.udl").string()),
                            QStringLiteral("--report"), QStringLiteral("json"), QStringLiteral("list")},
                           environment);
  }

  QTemporaryDir dir_;
};

TEST_P(CliHostileLink, LoadsNoOtherDriverAndShowsNoPassword) {
  const CliResult result = run();
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_FALSE(fs::exists(file("canary-loaded")));
  for (const std::string& output : {result.err, result.out}) {
    EXPECT_THAT(output, Not(HasSubstr(GetParam().secret)));
    // Either the driver's quoted string, its password masked, or the refusal that names the property.
    EXPECT_THAT(output, testing::AnyOf(HasSubstr("PWD=***"), HasSubstr("Trusted_Connection"), HasSubstr("“")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, CliHostileLink,
    testing::Values(
        HostileLink{"dataSource",
                    {{u"Provider", u"SQLOLEDB.1"}, {u"Password", u"Secret-pw-1"}, {u"User ID", u"sa"},
                     {u"Data Source", u"127.0.0.1\\X}DRIVER={" + canaryPath() + u"}x"}},
                    "", "Secret-pw-1"},
        HostileLink{"userIdQuotingThePassword",
                    {{u"Provider", u"SQLOLEDB.1"}, {u"Password", u"Secret-pw-1"}, {u"User ID", u"sa}DRIVER={x}"},
                     {u"Data Source", u"127.0.0.1"}},
                    "", "Secret-pw-1"},
        HostileLink{"environmentPassword",
                    {{u"Provider", u"SQLOLEDB.1"}, {u"User ID", u"sa"}, {u"Data Source", u"127.0.0.1"}},
                    "x}DRIVER={" CANARY_DRIVER "}x", "x}DRIVER={" CANARY_DRIVER "}x"},
        HostileLink{"environmentPasswordReadAsBracesByTheManager",
                    {{u"Provider", u"SQLOLEDB.1"}, {u"User ID", u"sa"}, {u"Data Source", u"127.0.0.1"}},
                    "x\u017d\u013bDRIVER=Canary\u013b", "DRIVER=Canary"},
        HostileLink{"catalogOfAWindowsLogin",
                    {{u"Provider", u"MSOLEDBSQL19"}, {u"Integrated Security", u"SSPI"}, {u"Data Source", u"127.0.0.1"},
                     {u"Initial Catalog", u"m};DRIVER={Canary};"}},
                    "", "DRIVER={Canary}"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
