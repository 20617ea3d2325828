// The metrics file in a folder that others may write: a symbolic link, a device, a FIFO or a file larger than any
// run writes is refused, neither followed nor read without end, and what it points at is left as it was.

#include "cli/failure.h"
#include "cli/metrics_file.h"

#include "cli_process.h"
#include "data_link_file.h"
#include "named_case.h"
#include "standin_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const std::string Precious = "a file of the user's own\n";

class MetricsFile : public testing::Test {
 protected:
  fs::path folder() const { return fs::path(dir_.path().toStdString()); }
  fs::path metrics() const { return folder() / "quorvel.prom"; }
  fs::path victim() const { return folder() / "own" / "precious.txt"; }
  QString metricsPath() const { return QString::fromStdString(metrics().string()); }

  void SetUp() override {
    fs::create_directory(folder() / "own");
    std::ofstream(victim()) << Precious;
  }

  static std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // The names in the folder, beside the metrics file and the user's own.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder())) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  // The message of the refusal, which must say it is one (exit code 1).
  static std::string refusal(const std::function<void()>& call) {
    try {
      call();
    } catch (const cli::Failure& failure) {
      EXPECT_EQ(failure.exitCode(), cli::Refused);
      return failure.what();
    }
    ADD_FAILURE() << "not refused";
    return {};
  }

  QTemporaryDir dir_;
};

struct HostileCase : testsupport::NamedCase {
  std::function<void(const fs::path& metrics, const fs::path& victim)> make;
  const char* said;
};

class HostilePath : public MetricsFile, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostilePath, IsNeitherReadNorReplacedAndWhatItPointsAtStaysAsItWas) {
  GetParam().make(metrics(), victim());
  const auto status = fs::symlink_status(metrics());
  EXPECT_THAT(refusal([&] { cli::readMetricsFile(metricsPath()); }), HasSubstr(GetParam().said));
  EXPECT_THAT(refusal([&] { cli::checkMetricsPath(metricsPath()); }), HasSubstr(GetParam().said));
  EXPECT_THAT(refusal([&] { cli::replaceMetricsFile(metricsPath(), QStringLiteral("m 1\n")); }),
              HasSubstr(GetParam().said));
  EXPECT_EQ(read(victim()), Precious);
  EXPECT_EQ(fs::symlink_status(metrics()).type(), status.type());
  EXPECT_EQ(names(), (std::vector<std::string>{"own", "quorvel.prom"}));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HostilePath,
    testing::Values(
        HostileCase{"linkToAFileOfTheUsers", [](const fs::path& m, const fs::path& v) { fs::create_symlink(v, m); },
                    "is a symbolic link"},
        HostileCase{"linkToDevZero", [](const fs::path& m, const fs::path&) { fs::create_symlink("/dev/zero", m); },
                    "is a symbolic link"},
        HostileCase{"danglingLink",
                    [](const fs::path& m, const fs::path& v) { fs::create_symlink(v.parent_path() / "none", m); },
                    "is a symbolic link"},
        // Opened to read, a FIFO without a writer would wait for ever.
        HostileCase{"fifo", [](const fs::path& m, const fs::path&) { ASSERT_EQ(mkfifo(m.c_str(), 0666), 0); },
                    "is not a regular file"},
        HostileCase{"folder", [](const fs::path& m, const fs::path&) { fs::create_directory(m); },
                    "is not a regular file"}),
    testsupport::caseName);

TEST_F(MetricsFile, ADeviceNamedItselfIsRefused) {
  EXPECT_THAT(refusal([] { cli::readMetricsFile(QStringLiteral("/dev/zero")); }),
              HasSubstr("/dev/zero is not a regular file"));
  EXPECT_THAT(refusal([] { cli::replaceMetricsFile(QStringLiteral("/dev/null"), QStringLiteral("m 1\n")); }),
              HasSubstr("/dev/null is not a regular file"));
}

// Sparse files: their size costs no disk.
TEST_F(MetricsFile, IsReadUpToTheLimitAndRefusedPastIt) {
  std::ofstream(metrics()).close();
  fs::resize_file(metrics(), cli::MetricsFileLimit);
  EXPECT_EQ(cli::readMetricsFile(metricsPath()).size(), cli::MetricsFileLimit);
  fs::resize_file(metrics(), cli::MetricsFileLimit + 1);
  EXPECT_THAT(refusal([&] { cli::readMetricsFile(metricsPath()); }),
              HasSubstr("is larger than 64 MiB, more than any run writes"));
  EXPECT_EQ(fs::file_size(metrics()), uintmax_t(cli::MetricsFileLimit + 1));
}

TEST_F(MetricsFile, IsReplacedWholeWithThePermissionsOfTheOneBeforeAndNothingBesideIt) {
  EXPECT_EQ(cli::readMetricsFile(metricsPath()), QString());
  cli::replaceMetricsFile(metricsPath(), QStringLiteral("m 1\n"));
  EXPECT_EQ(cli::readMetricsFile(metricsPath()), QStringLiteral("m 1\n"));
  fs::permissions(metrics(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  cli::replaceMetricsFile(metricsPath(), QStringLiteral("m 2\n"));
  EXPECT_EQ(read(metrics()), "m 2\n");
  EXPECT_EQ(fs::status(metrics()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names(), (std::vector<std::string>{"own", "quorvel.prom"}));
}

// The program refuses such a path before it sends anything to a server.
TEST_F(MetricsFile, TheProgramRefusesALinkBeforeItConnects) {
  const testsupport::StandinServer server;
  const fs::path link = folder() / "own" / "backup.udl";
  testsupport::writeDataLinkFile(link, testsupport::sqlLoginInitString(server));
  fs::create_symlink(victim(), metrics());
  const clitest::CliResult result =
      clitest::runCli({QStringLiteral("--data-link"), QString::fromStdString(link.string()), QStringLiteral("--metrics"),
                       metricsPath(), QStringLiteral("list")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quorvel-cli: the metrics file " + metrics().string() +
                            " is a symbolic link: it is neither read nor written through one, since whoever made the "
                            "link chose the file it would replace; remove the link, or name a path in a folder that "
                            "only you can write.\n");
  EXPECT_EQ(server.journalCount("login"), 0u);
  EXPECT_EQ(read(victim()), Precious);
}

}  // namespace
