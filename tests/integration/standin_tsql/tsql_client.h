#pragma once
// FreeTDS's own command-line client, tsql, as a client of the stand-in independent of ODBC and of the tool.

#include "standin_server.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace testsupport {

// Feeds tsql the script as sa, at most 20 s; its output and messages together.
inline std::string runTsql(const StandinServer& server, const std::string& script) {
  const auto file = server.stateDir() / "tsql-script.sql";
  std::ofstream(file) << script << "\ngo\n";
  const std::string command = "timeout 20 tsql -H 127.0.0.1 -p " + std::to_string(server.port()) + " -U sa -P '" +
                              server.saPassword() + "' < '" + file.string() + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace testsupport
