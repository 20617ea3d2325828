#include "cli/password_source.h"

#include "cli/failure.h"
#include "cli/terminal.h"
#include "cli/texts.h"
#include "qt_edge/qt_text.h"

namespace cli {

dataaccess::PasswordPrompt commandLinePasswordPrompt(const QString& dataLinkFile) {
  return [dataLinkFile](const std::u16string& login, const std::u16string& server) -> std::optional<std::u16string> {
    if (standardInputIsTerminal()) {
      const auto line = readHiddenLine(texts::passwordPrompt(qtedge::toQString(login), qtedge::toQString(server)));
      if (!line) return std::nullopt;
      return qtedge::toU16String(*line);
    }
    if (qEnvironmentVariableIsSet(PasswordVariable))
      return qtedge::toU16String(qEnvironmentVariable(PasswordVariable));
    throw Failure(texts::noPassword(dataLinkFile, qtedge::toQString(login)), NoConnection);
  };
}

}  // namespace cli
