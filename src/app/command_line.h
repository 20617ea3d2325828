#pragma once
// The command line of our programs. --help and --version are answered before the program makes its application
// object, so that they need no window system; every other argument is checked once that object has taken Qt's own
// options (-platform, -style, ...) out, so that those keep working.

#include <QByteArray>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// A positional argument a program requires, as --help shows it.
struct CommandLineArgument {
  QString name;
  QString description;
};

class CommandLine {
 public:
  // programName: the executable's file name, as the usage line shows it; description: what the program does.
  CommandLine(QString programName, const QString& description, const QList<CommandLineArgument>& required = {});

  // The text for standard output when the arguments ask for --help or --version, nothing otherwise. Options it
  // does not know are no error here: they may be Qt's own.
  std::optional<QString> informationText(const QStringList& arguments);

  // Checks the arguments that are left after Qt took its own: the message for standard error when one is an
  // option the program does not know or the positional arguments are not the ones it requires; nothing when the
  // command line is sound, and positionalArguments() holds them.
  std::optional<QString> errorText(const QStringList& arguments);
  QStringList positionalArguments() const { return parser_.positionalArguments(); }

 private:
  QString programName_;
  QStringList required_;
  QCommandLineParser parser_;
  QCommandLineOption help_;
  QCommandLineOption version_;
};

// The program's name with the file version and the product version, as --version prints them.
QString versionText(const QString& programName);

// -h, --help and -v, --version, worded alike in every program of ours.
QCommandLineOption helpOption();
QCommandLineOption versionOption();

// The parser's help text with its usage line naming the program as given ("Quorvel", "quorvel-cli servers").
QString helpText(const QCommandLineParser& parser, const QString& programName);

// Text that our programs print for a person to read, on a terminal or in a log that takes what the terminal would
// show: in the encoding of the system's locale, which is UTF-8 on Linux (Qt 6 uses UTF-8 there whatever the locale)
// and the system's code page on Windows. Formats that are UTF-8 by definition are written with toUtf8 instead: the
// JSON report lines and the metrics file of quorvel-cli, the tour's summary.
QByteArray terminalBytes(const QString& text);

// For main(), before any application object exists: prints the answer to --help or --version on standard output;
// its exit code (0) when it did.
std::optional<int> answerInformationRequest(CommandLine& commandLine, int argc, char** argv);

// For main(), once the application object has taken Qt's options out: prints what is wrong with the rest on
// standard error; the exit code (2) when something was.
std::optional<int> refuseBadArguments(CommandLine& commandLine, const QStringList& arguments);

}  // namespace app
