#pragma once
// FreeTDS's own command-line client, tsql, as a client of the stand-in independent of ODBC and of the tool.

#include "standin_server.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace testsupport {

// Who tsql signs in as, and the database it asks for (empty: none, so the login's default one). The names and
// the password go into a shell command in single quotes, so they must hold none.
struct TsqlLogin {
  std::string user;
  std::string password;
  std::string database;
};

// Feeds tsql the script as that login, at most 20 s; its output and messages together.
inline std::string runTsql(const StandinServer& server, const std::string& script, const TsqlLogin& login) {
  const auto file = server.stateDir() / "tsql-script.sql";
  std::ofstream(file) << script << "\ngo\n";
  const std::string database = login.database.empty() ? "" : " -D '" + login.database + "'";
  const std::string command = "timeout 20 tsql -H 127.0.0.1 -p " + std::to_string(server.port()) + " -U '" +
                              login.user + "' -P '" + login.password + "'" + database + " < '" + file.string() +
                              "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

// As sa.
inline std::string runTsql(const StandinServer& server, const std::string& script) {
  return runTsql(server, script, {"sa", server.saPassword(), ""});
}

}  // namespace testsupport
