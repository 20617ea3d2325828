#pragma once
// quorvel-cli as a scheduler runs it: a process of its own, its standard input closed, judged by its exit code and
// its two outputs.

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace clitest {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline QProcessEnvironment withoutPassword() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("QUORVEL_PASSWORD"));
  return environment;
}

// Runs the program to its end (at most a minute), its standard input closed.
inline CliResult runCli(const QStringList& arguments, const QProcessEnvironment& environment = withoutPassword()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(QUORVEL_CLI), arguments);
  process.closeWriteChannel();
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "quorvel-cli did not end within a minute";
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

}  // namespace clitest
