#include "cli/password_source.h"

#include "cli/failure.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/texts.h"
#include "qt_edge/qt_text.h"
#include "qt_edge/qt_wipe.h"

#include <cstdlib>
#include <cstring>

namespace cli {

PasswordSource processPasswordSource() {
  PasswordSource source;
  source.terminal = standardInputIsTerminal();
  // Taken straight from the environment and overwritten there: the process's environment is in its memory (and
  // in /proc/PID/environ) for as long as it runs. UTF-8, as Qt takes the local encoding on Unix, but decoded
  // without fromLocal8Bit's intermediate copy.
  if (char* value = std::getenv(PasswordVariable)) {
    source.variable = QString::fromUtf8(value, qsizetype(std::strlen(value)));
    text::wipeMemory(value, std::strlen(value));
  }
  return source;
}

PasswordSource::~PasswordSource() {
  if (variable) qtedge::wipe(*variable);
}

dataaccess::PasswordPrompt commandLinePasswordPrompt(const QString& dataLinkFile, const PasswordSource& source) {
  return [dataLinkFile, source](const std::u16string& login,
                                const std::u16string& server) -> std::optional<std::u16string> {
    if (source.terminal) {
      const std::lock_guard hold(outputLock());
      auto line = readHiddenLine(texts::passwordPrompt(qtedge::toQString(login), qtedge::toQString(server)));
      if (!line) return std::nullopt;
      std::u16string password = qtedge::toU16String(*line);
      qtedge::wipe(*line);
      return password;
    }
    if (source.variable) return qtedge::toU16String(*source.variable);
    throw Failure(texts::noPassword(dataLinkFile, qtedge::toQString(login)), NoConnection);
  };
}

}  // namespace cli
