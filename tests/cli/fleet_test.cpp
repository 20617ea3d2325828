// quorvel-cli over several servers at once: stand-ins whose backups take a second each, one not running, judged
// by the run's time, each server's journal, the JSON report line by line, the metrics file read back field by field,
// and the exit code.

#include "cli_process.h"
#include "textfile_reader.h"

#include "data_link_file.h"
#include "held_port.h"
#include "odbc_client.h"
#include "standin_server.h"
#include "tsql_quoting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

using clitest::CliResult;
using clitest::runCli;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::StandinServer;

namespace {

namespace fs = std::filesystem;
using Labels = std::map<std::string, std::string>;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

double unixNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class Fleet : public testing::Test {
 protected:
  // A stand-in holding these user databases, each backup taking backupSeconds, and its data link file NAME.udl.
  StandinServer& addServer(const std::string& name, const std::vector<std::string>& databases,
                           const std::string& backupSeconds) {
    testsupport::StandinOptions options;
    options.delays = {"backup=" + backupSeconds};
    servers[name] = std::make_unique<StandinServer>(options);
    StandinServer& server = *servers[name];
    fs::create_directories(server.stateDir() / "disks" / "D" / "SQLBAK");
    testsupport::OdbcClient admin(server.odbcConnectionString());
    for (const std::string& database : databases) admin.run("CREATE DATABASE " + testsupport::bracketed(database));
    testsupport::writeDataLinkFile(link(name), testsupport::sqlLoginInitString(server));
    return server;
  }

  // A data link file NAME.udl for a server that is not running: a port that a stand-in listened on, closed again.
  void addStoppedServer(const std::string& name) {
    StandinServer stopped;
    stopped.stop();
    stoppedPort = stopped.port();
    testsupport::writeDataLinkFile(link(name), "Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=sa;"
                                               "Connect Timeout=5;Data Source=" + source(stoppedPort));
  }

  static std::string source(int port) { return "127.0.0.1," + std::to_string(port); }
  std::string source(const std::string& name) const { return source(servers.at(name)->port()); }

  fs::path folder() const { return fs::path(dir.path().toStdString()); }
  std::string link(const std::string& name) const { return (folder() / (name + ".udl")).string(); }
  QString file(const std::string& name) const { return QString::fromStdString((folder() / name).string()); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(folder() / name) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(folder() / name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  QTemporaryDir dir;
  std::map<std::string, std::unique_ptr<StandinServer>> servers;
  int stoppedPort = 0;
};

// Three servers whose backups take 1.5 seconds a database (2, 3 and 2 databases), one refusing an offline
// database, and one not running; four at once.
TEST_F(Fleet, BacksUpEveryServerSideBySideAndReportsEachDatabase) {
  addServer("a", {"alpha", "beta"}, "1.5");
  StandinServer& b = addServer("b", {"a_ok", "b_offline", "c_ok"}, "1.5");
  testsupport::OdbcClient(b.odbcConnectionString()).run("ALTER DATABASE b_offline SET OFFLINE");
  addServer("c", {"gamma", "delta"}, "1.5");
  addStoppedServer("d");
  // The list: comments, blank lines, blanks around a path, paths relative to the list's folder, one absolute.
  write("servers", "# the nightly fleet\n\na.udl\n  b.udl  \n\n" + link("c") + "\n# retired: old.udl\nd.udl\n");
  // What an earlier run left: the last success of b_offline and of a database of the server now down are kept,
  // alpha's is replaced.
  const std::string lastSuccess = "quorvel_database_last_success_timestamp_seconds";
  write("quorvel.prom",
        "# HELP " + lastSuccess + " earlier\n# TYPE " + lastSuccess + " gauge\n" + lastSuccess + "{server=\"" +
            source("b") + "\",database=\"b_offline\",action=\"backup\",kind=\"full\"} 1000.5\n" + lastSuccess +
            "{server=\"" + source(stoppedPort) + "\",database=\"lost\",action=\"backup\",kind=\"full\"} 2000\n" +
            lastSuccess + "{server=\"" + source("a") + "\",database=\"alpha\",action=\"backup\",kind=\"full\"} 1\n");
  std::map<std::string, size_t> batchesBefore, loginsBefore;
  for (const auto& [name, server] : servers) {
    batchesBefore[name] = server->journalBatches().size();
    loginsBefore[name] = server->journalCount("login");
  }
  const double startedAt = unixNow();

  QElapsedTimer timer;
  timer.start();
  const CliResult run = runCli({QStringLiteral("--servers"), file("servers"), QStringLiteral("--jobs"),
                              QStringLiteral("4"), QStringLiteral("--report"), QStringLiteral("json"),
                              QStringLiteral("--metrics"), file("quorvel.prom"), QStringLiteral("backup"),
                              QStringLiteral("--kind"), QStringLiteral("full"), QStringLiteral("--user-databases")});
  const double seconds = double(timer.elapsed()) / 1000;

  EXPECT_EQ(run.exitCode, 3) << run.err;  // the worst: a server not reached
  // Side by side: one after the other the three would take 10.5 seconds of backups alone.
  EXPECT_LT(seconds, 0.75 * 10.5) << run.err;
  // Each server: one login, its listing, and one batch for all its databases.
  for (const auto& [name, server] : servers) {
    const auto sent = server->journalBatchesSince(batchesBefore[name]);
    ASSERT_EQ(sent.size(), 2u) << name;
    EXPECT_EQ(sent[0], "select name from master..sysdatabases order by name");
    EXPECT_THAT(sent[1], StartsWith("declare @fileName nvarchar(max)"));
    EXPECT_EQ(server->journalCount("login") - loginsBefore[name], 1u) << name;
  }

  // The report: a line for each database of each server, and one for the server not reached.
  std::map<std::string, std::vector<nlohmann::json>> reported;
  for (const std::string& line : lines(run.out)) {
    const nlohmann::json record = nlohmann::json::parse(line);
    reported[record.at("server").get<std::string>()].push_back(record);
  }
  const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  const auto expectDone = [&](const nlohmann::json& record, const std::string& server, const std::string& database) {
    EXPECT_EQ(record.at("server"), server);
    EXPECT_EQ(record.at("database"), database);
    EXPECT_EQ(record.at("action"), "backup");
    EXPECT_EQ(record.at("kind"), "full");
    EXPECT_EQ(record.at("outcome"), "done");
    EXPECT_FALSE(record.contains("errors"));
    EXPECT_TRUE(std::regex_match(record.at("start").get<std::string>(), isoTime)) << record;
    EXPECT_TRUE(std::regex_match(record.at("end").get<std::string>(), isoTime)) << record;
    EXPECT_LE(record.at("start").get<std::string>(), record.at("end").get<std::string>());
  };
  ASSERT_EQ(reported.size(), 4u) << run.out;
  ASSERT_EQ(reported[source("a")].size(), 2u);
  expectDone(reported[source("a")][0], source("a"), "alpha");
  expectDone(reported[source("a")][1], source("a"), "beta");
  ASSERT_EQ(reported[source("b")].size(), 3u);
  expectDone(reported[source("b")][0], source("b"), "a_ok");
  const nlohmann::json& refused = reported[source("b")][1];
  EXPECT_EQ(refused.at("database"), "b_offline");
  EXPECT_EQ(refused.at("outcome"), "refused");
  EXPECT_EQ(refused.at("errors"),
            nlohmann::json::parse(R"([{"number": 942, "text": "Database 'b_offline' cannot be opened because it is )"
                                  R"(offline."}, {"number": 3013, "text": "BACKUP DATABASE is terminating abnormally."}])"));
  expectDone(reported[source("b")][2], source("b"), "c_ok");  // the refusal did not stop the batch
  ASSERT_EQ(reported[source("c")].size(), 2u);
  expectDone(reported[source("c")][0], source("c"), "delta");
  expectDone(reported[source("c")][1], source("c"), "gamma");
  ASSERT_EQ(reported[source(stoppedPort)].size(), 1u);
  const nlohmann::json& unreachable = reported[source(stoppedPort)][0];
  EXPECT_EQ(unreachable.at("outcome"), "unreachable");
  EXPECT_FALSE(unreachable.contains("database"));
  EXPECT_THAT(unreachable.at("reason").get<std::string>(), HasSubstr(source(stoppedPort)));

  // The lines for people went to standard error, each headed by its server, and no line inside another.
  std::set<std::string> heads;
  for (const auto& [name, server] : servers) heads.insert("[" + source(name) + "] ");
  heads.insert("[" + source(stoppedPort) + "] ");
  const std::vector<std::string> human = lines(run.err);
  ASSERT_FALSE(human.empty());
  EXPECT_EQ(human.back(), "4 servers: 6 databases done, 1 refused; 1 not reached");
  for (size_t i = 0; i + 1 < human.size(); ++i) {
    const std::string head = human[i].substr(0, human[i].find("] ") + 2);
    EXPECT_TRUE(heads.contains(head)) << human[i];
  }
  EXPECT_THAT(run.err, HasSubstr("[" + source("b") + "] 2 databases done, 1 refused\n"));
  EXPECT_THAT(run.err, HasSubstr("[" + source(stoppedPort) + "] not reached\n"));

  // The metrics, read back as a collector reads them.
  const clitest::Textfile metrics = clitest::readTextfile(read("quorvel.prom"));
  EXPECT_EQ(metrics.order, (std::vector<std::string>{"quorvel_database_last_run_timestamp_seconds", lastSuccess,
                                                     "quorvel_database_outcome", "quorvel_run_duration_seconds",
                                                     "quorvel_servers"}));
  for (const auto& [name, family] : metrics.families) EXPECT_EQ(family.type, "gauge") << name;
  const std::map<std::string, std::vector<std::string>> databases{
      {"a", {"alpha", "beta"}}, {"b", {"a_ok", "b_offline", "c_ok"}}, {"c", {"delta", "gamma"}}};
  for (const auto& [name, names] : databases) {
    for (const std::string& database : names) {
      const Labels labels{{"server", source(name)}, {"database", database}, {"action", "backup"}, {"kind", "full"}};
      const bool done = database != "b_offline";
      EXPECT_GE(metrics.value("quorvel_database_last_run_timestamp_seconds", labels), startedAt - 1) << database;
      for (const std::string outcome : {"done", "refused", "not-found", "not-run"}) {
        Labels withOutcome = labels;
        withOutcome["outcome"] = outcome;
        EXPECT_EQ(metrics.value("quorvel_database_outcome", withOutcome), outcome == std::string(done ? "done" : "refused"))
            << database << " " << outcome;
      }
      if (done) {
        EXPECT_GE(metrics.value(lastSuccess, labels), startedAt - 1) << database;
      }
    }
  }
  EXPECT_EQ(metrics.value(lastSuccess, {{"server", source("b")}, {"database", "b_offline"}, {"action", "backup"},
                                        {"kind", "full"}}),
            1000.5);
  EXPECT_EQ(metrics.value(lastSuccess, {{"server", source(stoppedPort)}, {"database", "lost"}, {"action", "backup"},
                                        {"kind", "full"}}),
            2000);
  EXPECT_EQ(metrics.families.at(lastSuccess).samples.size(), 8u);  // 6 done, 2 kept
  const double duration = metrics.value("quorvel_run_duration_seconds", {});
  EXPECT_GT(duration, 1);
  EXPECT_LE(duration, seconds);
  EXPECT_EQ(metrics.value("quorvel_servers", {{"outcome", "done"}}), 2);
  EXPECT_EQ(metrics.value("quorvel_servers", {{"outcome", "incomplete"}}), 1);
  EXPECT_EQ(metrics.value("quorvel_servers", {{"outcome", "unreachable"}}), 1);
  // Written beside it and renamed: nothing else is left in the folder.
  for (const auto& entry : fs::directory_iterator(folder())) {
    EXPECT_THAT(entry.path().filename().string(), testing::Not(StartsWith("quorvel.prom."))) << "left behind";
  }
}

TEST_F(Fleet, ExitCodeIsTheWorstOfTheServers) {
  addServer("a", {"alpha"}, "0");
  StandinServer& b = addServer("b", {"a_ok", "b_offline"}, "0");
  testsupport::OdbcClient(b.odbcConnectionString()).run("ALTER DATABASE a_ok SET RECOVERY SIMPLE "
                                                        "ALTER DATABASE b_offline SET OFFLINE");
  addStoppedServer("d");
  const auto withLinks = [&](std::initializer_list<const char*> names, QStringList arguments) {
    for (const char* name : names) arguments = QStringList{QStringLiteral("--data-link"), QString::fromStdString(link(name))} + arguments;
    return runCli(arguments);
  };
  const CliResult allDone = withLinks({"a", "b"}, {QStringLiteral("list")});
  EXPECT_EQ(allDone.exitCode, 0) << allDone.err;
  EXPECT_THAT(allDone.out, HasSubstr("[" + source("b") + "] b_offline\n"));
  EXPECT_THAT(allDone.err, HasSubstr("2 servers: 11 databases listed"));

  const CliResult oneRefused = withLinks({"a", "b"}, {QStringLiteral("clean"), QStringLiteral("--user-databases")});
  EXPECT_EQ(oneRefused.exitCode, 1) << oneRefused.err;
  EXPECT_THAT(oneRefused.err, HasSubstr("[" + source("b") + "] quorvel-cli: b_offline was refused: Msg 942: "));
  EXPECT_TRUE(oneRefused.out.ends_with("2 servers: 2 databases done, 1 refused\n")) << oneRefused.out;

  const CliResult oneDown = withLinks({"a", "d", "b"}, {QStringLiteral("clean"), QStringLiteral("--user-databases")});
  EXPECT_EQ(oneDown.exitCode, 3) << oneDown.err;
  EXPECT_TRUE(oneDown.out.ends_with("3 servers: 2 databases done, 1 refused; 1 not reached\n")) << oneDown.out;
}

// A list that is wrong stops the run before anything is sent; a data link named twice is worked on once.
// A server that refused the login was reached: its outcome is its own, with the server's words, the cause first,
// so that an alert on servers not reached does not fire for a changed password.
TEST_F(Fleet, ARefusedLoginIsToldApartFromAServerNotReached) {
  StandinServer& a = addServer("a", {}, "0");
  testsupport::writeDataLinkFile(link("password"), testsupport::sqlLoginInitString(a, "sa", "not-the-password"));
  std::string wrongDatabase = testsupport::sqlLoginInitString(a);
  wrongDatabase.replace(wrongDatabase.find("Initial Catalog=master"), 22, "Initial Catalog=nosuch");
  testsupport::writeDataLinkFile(link("database"), wrongDatabase);
  addStoppedServer("d");
  QStringList arguments;
  for (const char* name : {"a", "password", "database", "d"})
    arguments << QStringLiteral("--data-link") << QString::fromStdString(link(name));
  const CliResult run = runCli(arguments + QStringList{QStringLiteral("--report"), QStringLiteral("json"),
                                                       QStringLiteral("--metrics"), file("quorvel.prom"),
                                                       QStringLiteral("list")});

  EXPECT_EQ(run.exitCode, 3) << run.err;
  std::map<std::string, nlohmann::json> byLink;
  for (const std::string& line : lines(run.out)) {
    const nlohmann::json record = nlohmann::json::parse(line);
    if (!record.contains("database")) byLink[record.at("server").get<std::string>()] = record;
  }
  // The two data links of a's Data Source are told apart by their files.
  const std::string password = source("a") + " (" + link("password") + ")";
  const std::string database = source("a") + " (" + link("database") + ")";
  ASSERT_EQ(byLink.size(), 3u) << run.out;
  EXPECT_EQ(byLink[password].at("outcome"), "login-refused");
  EXPECT_EQ(byLink[password].at("reason"), "Login failed for user 'sa'");
  EXPECT_EQ(byLink[password].at("errors"),
            nlohmann::json::parse(R"([{"number": 18456, "text": "Login failed for user 'sa'."}])"));
  EXPECT_EQ(byLink[database].at("outcome"), "login-refused");
  EXPECT_EQ(byLink[database].at("reason"), "Cannot open database \"nosuch\" requested by the login. The login failed");
  EXPECT_EQ(byLink[database].at("errors"),
            nlohmann::json::parse(R"([{"number": 4060, "text": "Cannot open database \"nosuch\" requested by the )"
                                  R"(login. The login failed."}, {"number": 18456, "text": "Login failed for user 'sa'."}])"));
  EXPECT_EQ(byLink[source(stoppedPort)].at("outcome"), "unreachable");

  EXPECT_THAT(run.err, HasSubstr("[" + database + "] quorvel-cli: Cannot open database \"nosuch\" requested by the "
                                 "login. The login failed.\n[" + database + "] Msg 18456: Login failed for user 'sa'.\n"));
  EXPECT_THAT(run.err, HasSubstr("[" + password + "] login refused\n"));
  EXPECT_THAT(run.err, HasSubstr("[" + source(stoppedPort) + "] not reached\n"));
  EXPECT_TRUE(run.err.ends_with("4 servers: 4 databases listed; 1 not reached; 2 refused the login\n")) << run.err;

  const clitest::Textfile metrics = clitest::readTextfile(read("quorvel.prom"));
  EXPECT_EQ(metrics.value("quorvel_servers", {{"outcome", "done"}}), 1);
  EXPECT_EQ(metrics.value("quorvel_servers", {{"outcome", "unreachable"}}), 1);
  EXPECT_EQ(metrics.value("quorvel_servers", {{"outcome", "login-refused"}}), 2);
}

TEST_F(Fleet, AWrongListSendsNothingAndADataLinkNamedTwiceIsWorkedOnOnce) {
  StandinServer& a = addServer("a", {"alpha"}, "0");
  const size_t logins = a.journalCount("login");
  fs::create_directories(folder() / "a-folder");
  write("missing-link", "a.udl\nnone.udl\n");
  write("only-comments", "# nothing yet\n\n");
  const std::vector<std::pair<std::string, std::string>> wrong{
      {"no-such-list", "cannot read the servers file " + file("no-such-list").toStdString() + ": "},
      {"a-folder", "cannot read the servers file " + file("a-folder").toStdString() + ": "},
      {"missing-link", file("missing-link").toStdString() + ":2: no data link file " + link("none")},
      {"only-comments", "the servers file " + file("only-comments").toStdString() + " names no data link"},
  };
  for (const auto& [list, message] : wrong) {
    const CliResult run = runCli({QStringLiteral("--servers"), file(list), QStringLiteral("list")});
    EXPECT_EQ(run.exitCode, 2) << list;
    EXPECT_THAT(run.err, StartsWith("quorvel-cli: " + message)) << list;
    EXPECT_EQ(run.out, "") << list;
  }
  EXPECT_EQ(a.journalCount("login"), logins);

  write("twice", "./a.udl\n");
  const CliResult twice = runCli({QStringLiteral("--data-link"), QString::fromStdString(link("a")),
                                QStringLiteral("--servers"), file("twice"), QStringLiteral("list")});
  EXPECT_EQ(twice.exitCode, 0) << twice.err;
  EXPECT_THAT(twice.err, HasSubstr(file("twice").toStdString() + ":1: "));
  EXPECT_THAT(twice.err, HasSubstr("is the data link of --data-link already; its server is worked on once"));
  EXPECT_THAT(twice.out, HasSubstr("alpha\n"));
  EXPECT_EQ(a.journalCount("login"), logins + 1);
}

// Names with the characters the format escapes, through the listing's report and metrics of one server.
TEST_F(Fleet, NamesAreEscapedInTheMetricsAndReadBackAsTheyAre) {
  const std::vector<std::string> odd{"back\\slash", "two\nlines", "we\"ird"};
  addServer("a", odd, "0");
  const CliResult run = runCli({QStringLiteral("--data-link"), QString::fromStdString(link("a")), QStringLiteral("--report"),
                              QStringLiteral("json"), QStringLiteral("--metrics"), file("list.prom"),
                              QStringLiteral("list")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> reported;
  for (const std::string& line : lines(run.out)) reported.insert(nlohmann::json::parse(line).at("database"));
  const std::string text = read("list.prom");
  const clitest::Textfile metrics = clitest::readTextfile(text);
  for (const std::string& name : odd) {
    EXPECT_TRUE(reported.contains(name)) << name;
    const Labels labels{{"server", source("a")}, {"database", name}, {"action", "list"}, {"kind", ""}};
    EXPECT_TRUE(metrics.has("quorvel_database_last_success_timestamp_seconds", labels)) << name;
  }
  EXPECT_THAT(text, HasSubstr(R"(database="back\\slash")"));
  EXPECT_THAT(text, HasSubstr(R"(database="two\nlines")"));
  EXPECT_THAT(text, HasSubstr(R"(database="we\"ird")"));
}

// The body of GET path from 127.0.0.1:port, HTTP/1.0 so that the server closes when it is done; empty when nothing
// answers.
std::string httpGet(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  std::string reply;
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
    char buffer[65536];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, size_t(got));
  }
  ::close(fd);
  const size_t body = reply.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// The metrics file as Debian's node_exporter serves it from its textfile folder: every series of the file, with
// its labels and value, and no scrape error, for a run with a refusal, a server not reached, and names that need
// escaping.
TEST_F(Fleet, NodeExporterServesEverySeriesOfTheMetricsFile) {
  const char* exporter = "/usr/bin/prometheus-node-exporter";
  if (!fs::exists(exporter)) GTEST_SKIP() << "no " << exporter;
  const std::vector<std::string> names{"Sales", "back\\slash", "we\"ird", "销售数据", "offdb"};
  addServer("a", names, "0");
  testsupport::OdbcClient(servers["a"]->odbcConnectionString()).run("ALTER DATABASE offdb SET OFFLINE");
  addStoppedServer("down");
  QDir().mkpath(file("textfile"));
  QStringList arguments{QStringLiteral("--data-link"), QString::fromStdString(link("a")), QStringLiteral("--data-link"),
                        QString::fromStdString(link("down")), QStringLiteral("--metrics"), file("textfile/quorvel.prom"),
                        QStringLiteral("backup"), QStringLiteral("--kind"), QStringLiteral("full")};
  for (const std::string& name : names) arguments << QString::fromStdString(name);
  const CliResult run = runCli(arguments);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  const clitest::Textfile written = clitest::readTextfile(read("textfile/quorvel.prom"));

  const int port = testsupport::freePort();
  ASSERT_NE(port, 0);
  QProcess server;
  server.start(QString::fromUtf8(exporter),
               {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port), QStringLiteral("--collector.disable-defaults"),
                QStringLiteral("--collector.textfile"),
                QStringLiteral("--collector.textfile.directory=") + file("textfile")});
  ASSERT_TRUE(server.waitForStarted(10000));
  std::string scraped;
  for (int attempt = 0; attempt < 100 && scraped.empty(); ++attempt) {
    scraped = httpGet(port, "/metrics");
    if (scraped.empty()) QThread::msleep(100);
  }
  server.terminate();
  server.waitForFinished(5000);
  ASSERT_FALSE(scraped.empty()) << "node_exporter did not answer on port " << port;

  // The scrape also holds node_exporter's own families (Go's summaries among them), which are no matter here.
  std::string ours;
  for (const std::string& line : lines(scraped)) {
    const std::string name = line.starts_with("# ") ? line.substr(7) : line;
    if (name.starts_with("quorvel_") || name.starts_with("node_textfile_")) ours += line + '\n';
  }
  const clitest::Textfile served = clitest::readTextfile(ours);
  EXPECT_EQ(served.value("node_textfile_scrape_error", {}), 0);
  size_t series = 0;
  for (const auto& [family, contents] : written.families) {
    for (const auto& sample : contents.samples) {
      ++series;
      EXPECT_EQ(served.value(family, sample.labels), sample.value) << family;
    }
  }
  EXPECT_GT(series, names.size());
  for (const std::string& name : names) {
    const Labels labels{{"server", source("a")}, {"database", name}, {"action", "backup"}, {"kind", "full"},
                        {"outcome", "done"}};
    EXPECT_EQ(served.value("quorvel_database_outcome", labels), name == "offdb" ? 0 : 1) << name;
  }
}

}  // namespace
