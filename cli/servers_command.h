#pragma once
// `quorvel-cli servers [--timeout SECONDS]`: the SQL Servers that answer through their machine's SQL Server
// Browser, this machine's and the local network's, one per line as a data link names them (HOST or
// HOST\INSTANCE), as `sqlcmd -L` lists them.

#include "cli/command_line.h"
#include "connection/server_list.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <variant>

namespace cli {

struct ServersCommand {
  std::chrono::milliseconds timeout = connection::ServerSearchTime;  // how long answers are collected
};

// Whether the arguments (the program's name first) ask for the list: "servers" first, its options after it.
bool isServersCommand(const QStringList& arguments);

std::variant<ServersCommand, ParseEnd> parseServersCommand(const QStringList& arguments);

// Standard error's last line: how many answered within the time, or that none did and what that means.
QString serversClosingLine(qsizetype found, std::chrono::milliseconds within);

using ServerFinder = std::function<QStringList(std::chrono::milliseconds)>;

// Prints the servers on standard output and the closing line on standard error; returns the exit code, 0 even when
// none answers (an empty network is no failure of the run).
int runServers(const ServersCommand& command, const ServerFinder& find);

// The whole command, from the arguments to the exit code, with the connection library's finder.
int serversMain(const QStringList& arguments);

}  // namespace cli
