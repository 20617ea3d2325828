#include "standin_server.h"

#include "child_process.h"

#include "standin_journal.h"

#include <QElapsedTimer>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

std::string standinExecutable() { return STANDIN_EXECUTABLE; }

StandinServer::StandinServer(StandinOptions options) : options_(std::move(options)) {
  if (options_.stateDir.empty()) {
    ownDir_ = std::make_unique<QTemporaryDir>();
    if (!ownDir_->isValid()) throw std::runtime_error("cannot make a temporary state folder");
    stateDir_ = ownDir_->path().toStdString();
  } else {
    stateDir_ = options_.stateDir;
    std::filesystem::create_directories(stateDir_);
  }
  const auto passwordFile = stateDir_ / "sa-password";
  if (!std::filesystem::exists(passwordFile)) std::ofstream(passwordFile) << options_.saPassword;
  start();
}

StandinServer::~StandinServer() { stopChild(process_); }

void StandinServer::start() {
  // A restart listens on the port of the first start, so that clients can come back to the same address.
  QStringList args{"--state", QString::fromStdString(stateDir_.string()), "--port", QString::number(port_)};
  if (options_.seedDemo) args << "--seed" << "demo";
  if (!options_.clock.empty()) args << "--clock" << QString::fromStdString(options_.clock);
  for (const auto& d : options_.delays) args << "--delay" << QString::fromStdString(d);
  for (const auto& a : options_.extraArguments) args << QString::fromStdString(a);

  heldPort_.reset();
  process_ = std::make_unique<QProcess>();
  if (options_.errorLog.empty())
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  else
    process_->setStandardErrorFile(QString::fromStdString(options_.errorLog.string()), QIODevice::Append);
  process_->start(STANDIN_EXECUTABLE, args);
  if (!process_->waitForStarted(10000)) throw std::runtime_error("standin did not start");

  QElapsedTimer timer;
  timer.start();
  QByteArray out;
  while (!out.contains('\n')) {
    if (timer.elapsed() > 10000 || process_->state() == QProcess::NotRunning)
      throw std::runtime_error("standin did not report its port: " + out.toStdString());
    process_->waitForReadyRead(200);
    out += process_->readAllStandardOutput();
  }
  // "listening on 127.0.0.1:PORT", or on the address the test gave ("[::1]:PORT").
  const QByteArray line = out.left(out.indexOf('\n')).trimmed();
  const QByteArray prefix = "listening on ";
  bool isNumber = false;
  port_ = line.mid(line.lastIndexOf(':') + 1).toInt(&isNumber);
  if (!line.startsWith(prefix) || !isNumber)
    throw std::runtime_error("unexpected first line from standin: " + line.toStdString());
}

int StandinServer::stop() {
  const int code = stopChild(process_);
  if (port_ != 0 && !heldPort_) heldPort_ = std::make_unique<HeldPort>(port_);
  return code;
}

void StandinServer::restart() {
  stop();
  start();
}

std::string StandinServer::odbcConnectionString(const std::string& user, const std::string& password) const {
  const std::string pw = user == "sa" && password.empty() ? options_.saPassword : password;
  return "Driver=FreeTDS;Server=127.0.0.1;Port=" + std::to_string(port_) + ";TDS_Version=7.4;UID=" + user +
         ";PWD={" + pw + "};";
}

std::vector<std::string> StandinServer::journal() const {
  std::vector<std::string> lines;
  std::ifstream in(stateDir_ / "journal.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t StandinServer::journalCount(std::string_view kind) const {
  const auto entries = readJournal(stateDir_ / "journal.log");
  return size_t(std::count_if(entries.begin(), entries.end(), [&](const JournalEntry& e) { return e.kind == kind; }));
}

std::vector<std::string> StandinServer::journalBatches() const {
  // As dataaccess/session_encryption.h writes it; were it to change, the tests would count one batch too many.
  static const std::string SessionCheck =
      "SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = @@SPID";
  std::vector<std::string> batches;
  for (auto& entry : readJournal(stateDir_ / "journal.log"))
    if (entry.kind == "batch" && entry.text != SessionCheck) batches.push_back(std::move(entry.text));
  return batches;
}

std::vector<std::string> StandinServer::journalBatchesSince(size_t before) const {
  auto all = journalBatches();
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())));
  return all;
}

bool StandinServer::waitForBatch(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto step = std::chrono::milliseconds(10);
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (auto tries = timeout / step + 1; tries > 0; --tries) {
    const auto batches = journalBatches();
    if (std::find(batches.begin(), batches.end(), text) != batches.end()) return true;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(step);
  }
  return false;
}

nlohmann::json StandinServer::state() const {
  QProcess dump;
  dump.start(STANDIN_STATE_EXECUTABLE, {QString::fromStdString(stateDir_.string())});
  if (!dump.waitForFinished(60000) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
    throw std::runtime_error("standin-state failed: " + dump.readAllStandardError().toStdString());
  return nlohmann::json::parse(dump.readAllStandardOutput().toStdString());
}

}  // namespace testsupport
