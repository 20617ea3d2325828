#include "cli/password_source.h"

#include "cli/failure.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/texts.h"
#include "qt_edge/qt_text.h"

namespace cli {

PasswordSource processPasswordSource() {
  PasswordSource source;
  source.terminal = standardInputIsTerminal();
  if (qEnvironmentVariableIsSet(PasswordVariable)) source.variable = qEnvironmentVariable(PasswordVariable);
  return source;
}

dataaccess::PasswordPrompt commandLinePasswordPrompt(const QString& dataLinkFile, const PasswordSource& source) {
  return [dataLinkFile, source](const std::u16string& login,
                                const std::u16string& server) -> std::optional<std::u16string> {
    if (source.terminal) {
      const std::lock_guard hold(outputLock());
      const auto line = readHiddenLine(texts::passwordPrompt(qtedge::toQString(login), qtedge::toQString(server)));
      if (!line) return std::nullopt;
      return qtedge::toU16String(*line);
    }
    if (source.variable) return qtedge::toU16String(*source.variable);
    throw Failure(texts::noPassword(dataLinkFile, qtedge::toQString(login)), NoConnection);
  };
}

}  // namespace cli
