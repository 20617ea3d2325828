#pragma once
// The command line of our programs. --help and --version are answered before the program makes its application
// object, so that they need no window system; every other argument is checked once that object has taken Qt's own
// options (-platform, -style, ...) out, so that those keep working.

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

// "Quorvel 9.0.12 (product version 9.0.13)": the program's file version and the product it belongs to.
QString versionText(const QString& programName);

// -h, --help and -v, --version, worded alike in every program of ours.
QCommandLineOption helpOption();
QCommandLineOption versionOption();

// The parser's help text with its usage line naming the program as given ("Quorvel", "quorvel-cli servers").
QString helpText(const QCommandLineParser& parser, const QString& programName);

// For main(), before any application object exists: prints the answer to --help or --version on standard output;
// its exit code (0) when it did.
std::optional<int> answerInformationRequest(CommandLine& commandLine, int argc, char** argv);

// For main(), once the application object has taken Qt's options out: prints what is wrong with the rest on
// standard error; the exit code (2) when something was.
std::optional<int> refuseBadArguments(CommandLine& commandLine, const QStringList& arguments);

}  // namespace app
