#include "child_process.h"

#include <signal.h>

namespace testsupport {

int stopChild(std::unique_ptr<QProcess>& process) {
  if (!process) return -1;
  bool ended = true;
  if (process->state() != QProcess::NotRunning) {
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    ended = process->waitForFinished(5000);
    if (!ended) {
      process->kill();
      process->waitForFinished(2000);
    }
  }
  const int code = ended && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  process.reset();
  return code;
}

}  // namespace testsupport
