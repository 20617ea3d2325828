#pragma once
// The browser's command line:
//   standin-browser [--listen ADDRESS] [--server-name NAME] --instance NAME=PORT...

#include "browser/ssrp.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace standin::browser {

struct CommandLine {
  std::string listenAddress = "127.0.0.1";  // IPv4, dotted; 0.0.0.0 also hears broadcasts
  std::string serverName;                   // empty: the machine's host name
  std::vector<Instance> instances;          // at least one, no name twice
};

// A command line that cannot be used; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
// Whether a name can stand in an answer as it is: 1 to 255 printable ASCII characters, none of them ";".
bool isAnswerableName(const std::string& name);
std::string usage();

}  // namespace standin::browser
