#include "cli/terminal.h"

#include "app/command_line.h"
#include "text/wipe.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace cli {
namespace {

// Turns the terminal's echo off for its lifetime; the line the user ends with Enter is still echoed as a break.
class EchoOff {
 public:
  EchoOff() : active_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!active_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_;
};

}  // namespace

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<QString> readHiddenLine(const QString& prompt) {
  // Echo goes off before the prompt shows: turning it off flushes what was typed so far, so a password typed (or
  // pasted) as soon as the prompt appeared would otherwise be shown and then thrown away.
  const EchoOff echoOff;
  std::fputs(app::terminalBytes(prompt).constData(), stderr);
  std::fflush(stderr);
  // The line is a password: room enough that it does not grow (leaving a copy behind in what it outgrew), and
  // wiped once it is the caller's.
  std::string line;
  line.reserve(1024);
  const text::WipeOnExit wipeLine(line);
  for (int c; (c = std::fgetc(stdin)) != '\n';) {
    if (c == EOF) {
      std::fputc('\n', stderr);
      if (line.empty()) return std::nullopt;
      break;
    }
    line.push_back(char(c));
  }
  return QString::fromUtf8(line);
}

}  // namespace cli
