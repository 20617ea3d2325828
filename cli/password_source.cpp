#include "cli/password_source.h"

#include "cli/failure.h"
#include "cli/terminal.h"
#include "cli/texts.h"

namespace cli {

dataaccess::PasswordPrompt commandLinePasswordPrompt(const QString& dataLinkFile) {
  return [dataLinkFile](const QString& login, const QString& server) -> std::optional<QString> {
    if (standardInputIsTerminal()) return readHiddenLine(texts::passwordPrompt(login, server));
    if (qEnvironmentVariableIsSet(PasswordVariable)) return qEnvironmentVariable(PasswordVariable);
    throw Failure(texts::noPassword(dataLinkFile, login), NoConnection);
  };
}

}  // namespace cli
