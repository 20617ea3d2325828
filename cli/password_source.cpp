#include "cli/password_source.h"

#include "cli/failure.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/texts.h"

namespace cli {

PasswordSource processPasswordSource() {
  PasswordSource source;
  source.terminal = standardInputIsTerminal();
  if (qEnvironmentVariableIsSet(PasswordVariable)) source.variable = qEnvironmentVariable(PasswordVariable);
  return source;
}

dataaccess::PasswordPrompt commandLinePasswordPrompt(const QString& dataLinkFile, const PasswordSource& source) {
  return [dataLinkFile, source](const QString& login, const QString& server) -> std::optional<QString> {
    if (source.terminal) {
      const std::lock_guard hold(outputLock());
      return readHiddenLine(texts::passwordPrompt(login, server));
    }
    if (source.variable) return source.variable;
    throw Failure(texts::noPassword(dataLinkFile, login), NoConnection);
  };
}

}  // namespace cli
