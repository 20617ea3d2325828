#pragma once
// The SQL Servers that answer, this machine's and the local network's, found through the SQL Server Browser of each
// machine (UDP 1434): the list the data link editor's server field drops down and `quorvel-cli servers` prints.

#include "dataaccess/sql_browser.h"

#include <chrono>
#include <string>
#include <vector>

namespace connection {

// How long the editor and the command line collect answers unless told otherwise.
inline constexpr std::chrono::seconds ServerSearchTime{2};

// "HOST" for a default instance (MSSQLSERVER), "HOST\INSTANCE" for a named one: what a data link names it by.
std::u16string serverEntry(const dataaccess::BrowsedInstance& instance);

// The entries of the instances found, each once and sorted, both without regard to case (as SQL Server compares
// server and instance names); the first spelling found is kept. An instance whose server or instance name holds a
// blank, a control character, "\" or "," is left out: no data link names a server so.
std::vector<std::u16string> serverList(const std::vector<dataaccess::BrowsedInstance>& instances);

// Asks this machine (CLNT_UCAST_EX to 127.0.0.1) and the network (CLNT_BCAST_EX to the broadcast address of every
// interface that is up and has one), and collects the answers for the time given. Empty when none answers, or when
// nothing could be sent.
std::vector<std::u16string> findServers(std::chrono::milliseconds within = ServerSearchTime);

}  // namespace connection
