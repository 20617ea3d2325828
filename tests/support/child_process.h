#pragma once
// Ending a server program that a test started.

#include <QProcess>

#include <memory>

namespace testsupport {

// Sends SIGTERM, waits up to 5 s, kills it after that, and drops the process. Returns its exit code; -1 when it was
// not running, crashed, or had to be killed.
int stopChild(std::unique_ptr<QProcess>& process);

}  // namespace testsupport
