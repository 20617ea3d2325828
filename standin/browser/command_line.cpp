#include "browser/command_line.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace standin::browser {
namespace {

Instance parseInstance(const std::string& s) {
  const auto eq = s.rfind('=');
  if (eq == std::string::npos) throw UsageError("--instance wants NAME=PORT, not " + s);
  Instance instance{s.substr(0, eq)};
  const std::string port = s.substr(eq + 1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
    throw UsageError("--instance: not a port from 1 to 65535: " + port);
  instance.port = uint16_t(value);
  if (instance.name.size() > LongestInstanceName || !isAnswerableName(instance.name) ||
      instance.name.find(' ') != std::string::npos)
    throw UsageError("--instance: not an instance name (1 to 32 characters, no blank or ;): " + instance.name);
  return instance;
}

}  // namespace

bool isAnswerableName(const std::string& name) {
  return !name.empty() && name.size() <= 255 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c < 0x7f && c != ';'; });
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option != "--listen" && option != "--server-name" && option != "--instance")
      throw UsageError("unknown argument " + option);
    if (i + 1 == args.size()) throw UsageError(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--listen") {
      in_addr address{};
      if (::inet_pton(AF_INET, value.c_str(), &address) != 1)
        throw UsageError("--listen: not an IPv4 address: " + value);
      line.listenAddress = value;
    } else if (option == "--server-name") {
      if (!isAnswerableName(value))
        throw UsageError("--server-name: not a name (1 to 255 printable characters, no ;): " + value);
      line.serverName = value;
    } else {
      const Instance instance = parseInstance(value);
      if (std::any_of(line.instances.begin(), line.instances.end(),
                      [&](const Instance& i) { return sameInstanceName(i.name, instance.name); }))
        throw UsageError("--instance: " + instance.name + " is named twice");
      line.instances.push_back(instance);
    }
  }
  if (line.instances.empty()) throw UsageError("--instance NAME=PORT is required");
  return line;
}

std::string usage() {
  return "usage: standin-browser [--listen ADDRESS] [--server-name NAME] --instance NAME=PORT...\n"
         "  answers SQL Server Browser requests on UDP ADDRESS:1434 (default 127.0.0.1; 0.0.0.0 takes every\n"
         "  address, which broadcasts need) for the instances named, each served by a standin on its tcp PORT;\n"
         "  --server-name is the name the answers give (default: the machine's host name); stops on SIGTERM\n";
}

}  // namespace standin::browser
