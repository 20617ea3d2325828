#pragma once
// What the benchmarks share: running a program as a child, medians, and stand-in state folders with many
// databases.

#include "standin_server.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since);
double median(std::vector<double> values);

struct Finished {
  std::string output;     // what it wrote on its standard output
  double seconds = 0;     // from the start to its end
  double cpuSeconds = 0;  // user and system, all its threads (wait4)
};

// Runs a program with input on its standard input and its errors on ours, or with both its outputs thrown away
// (to /dev/null, where a program that writes much spends least); throws std::runtime_error when it cannot be
// started or does not end with exit code 0.
enum class Output { Keep, Discard };
Finished runProcess(const std::vector<std::string>& args, const std::string& input = {}, Output output = Output::Keep);

// The CPU time another process has used so far, all its threads, from /proc (in clock ticks of 10 ms).
double cpuSecondsOf(long long pid);

// The monotonic clock in nanoseconds, the clock that the first-paint programs print.
long long monotonicNanoseconds();

// A state folder for the stand-in holding count user databases besides the system ones, named "db_<n>_名" and
// created in no particular order, so that the server really sorts them; in the SIMPLE recovery model when simple.
void makeState(const std::filesystem::path& dir, int count, const std::string& saPassword, bool simple = false);

// The peak resident memory of this process so far, in KiB (VmHWM).
long peakResidentKiB();

// A stand-in on a state folder of its own, which makeState(folder, sa password) fills first, and a data link file
// for it, MSSQL.udl in that folder.
class BenchServer {
 public:
  using MakeState = std::function<void(const std::filesystem::path& dir, const std::string& saPassword)>;
  explicit BenchServer(const MakeState& makeState);

  testsupport::StandinServer& server() { return *server_; }
  const std::filesystem::path& dir() const { return dir_; }
  const std::string& saPassword() const { return password_; }
  QString dataLinkFile() const { return QString::fromStdString((dir_ / "MSSQL.udl").string()); }

 private:
  const std::string password_ = "Bench-sa-1";
  QTemporaryDir folder_;
  std::filesystem::path dir_;
  std::unique_ptr<testsupport::StandinServer> server_;
};

}  // namespace bench
