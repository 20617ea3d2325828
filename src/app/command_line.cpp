#include "app/command_line.h"

#include <cstdio>

namespace app {

CommandLine::CommandLine(QString programName, const QString& description, const QList<CommandLineArgument>& required)
    : programName_(std::move(programName)),
      // Not QCommandLineParser's own help option: its --help-all promises Qt's options, which a parser that runs
      // before the application object cannot list.
      help_(helpOption()),
      version_(versionOption()) {
  parser_.setApplicationDescription(description);
  parser_.addOption(help_);
  parser_.addOption(version_);
  for (const CommandLineArgument& argument : required) {
    parser_.addPositionalArgument(argument.name, argument.description);
    required_ << argument.name;
  }
}

std::optional<QString> CommandLine::informationText(const QStringList& arguments) {
  parser_.parse(arguments);
  if (parser_.isSet(help_)) return helpText(parser_, programName_);
  if (parser_.isSet(version_)) return versionText(programName_) + QLatin1Char('\n');
  return std::nullopt;
}

std::optional<QString> CommandLine::errorText(const QStringList& arguments) {
  QString error;
  const qsizetype given = parser_.parse(arguments) ? parser_.positionalArguments().size() : -1;
  // The parser's own text of an unknown option follows the translation the application installed; ours stays
  // in the language of the help.
  const QStringList unknown = parser_.unknownOptionNames();
  if (unknown.size() == 1) {
    error = QStringLiteral("Unknown option '%1'.").arg(unknown.first());
  } else if (unknown.size() > 1) {
    error = QStringLiteral("Unknown options: %1.").arg(unknown.join(QStringLiteral(", ")));
  } else if (given < 0) {
    error = parser_.errorText();
  } else if (given < required_.size()) {
    error = QStringLiteral("Missing argument %1.").arg(required_.at(given));
  } else if (given > required_.size()) {
    error = QStringLiteral("Unexpected argument '%1'.").arg(parser_.positionalArguments().at(required_.size()));
  } else {
    return std::nullopt;
  }
  return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(programName_, error);
}

QCommandLineOption helpOption() {
  return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Display this help and exit."));
}

QCommandLineOption versionOption() {
  return QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                            QStringLiteral("Display version information and exit."));
}

// QCommandLineParser names the program as it was started (a whole path), or not at all before the application
// object exists; the usage line names it as given instead and keeps the rest of the parser's text. The manual
// pages are made from this text.
QString helpText(const QCommandLineParser& parser, const QString& programName) {
  const QString parserText = parser.helpText();
  const qsizetype usageArguments = parserText.indexOf(QLatin1String(" [options]"));
  return QStringLiteral("Usage: ") + programName + parserText.mid(usageArguments);
}

QString versionText(const QString& programName) {
  return QStringLiteral("%1 %2 (product version %3)")
      .arg(programName, QStringLiteral(QUORVEL_FILE_VERSION), QStringLiteral(QUORVEL_PRODUCT_VERSION));
}

QByteArray terminalBytes(const QString& text) { return text.toLocal8Bit(); }

namespace {

QStringList argumentList(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

void print(std::FILE* stream, const QString& text) {
  std::fputs(terminalBytes(text).constData(), stream);
  std::fflush(stream);
}

}  // namespace

std::optional<int> answerInformationRequest(CommandLine& commandLine, int argc, char** argv) {
  const std::optional<QString> text = commandLine.informationText(argumentList(argc, argv));
  if (!text) return std::nullopt;
  print(stdout, *text);
  return 0;
}

std::optional<int> refuseBadArguments(CommandLine& commandLine, const QStringList& arguments) {
  const std::optional<QString> text = commandLine.errorText(arguments);
  if (!text) return std::nullopt;
  print(stderr, *text);
  return 2;
}

}  // namespace app
