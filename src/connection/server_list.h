#pragma once
// The SQL Servers that answer, this machine's and the local network's, found through the SQL Server Browser of each
// machine (UDP 1434): the list the data link editor's server field drops down and `quorvel-cli servers` prints.

#include "dataaccess/sql_browser.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace connection {

// How long the editor and the command line collect answers unless told otherwise.
inline constexpr std::chrono::seconds ServerSearchTime{2};

// "HOST" for a default instance (MSSQLSERVER), "HOST\INSTANCE" for a named one: what a data link names it by.
std::u16string serverEntry(const dataaccess::BrowsedInstance& instance);

// The entries of the instances found, each once and sorted, both without regard to case (as SQL Server compares
// server and instance names); the first spelling found is kept. An instance whose server is no host name or whose
// instance is no instance name (server_names.h) is left out: a machine cannot be called so, and such a name is only
// ever sent to slip something into the data link that names it.
std::vector<std::u16string> serverList(const std::vector<dataaccess::BrowsedInstance>& instances);

// Any machine of the network may answer, as often and as long as it likes; what one search reads is bounded so
// that no answerer holds it. The most answers and bytes read in all: a few per machine of a large network, each of
// a few kilobytes. The most instances taken: more than any network's list can be of use with. And an answer naming
// more instances than the 50 that SQL Server lets one machine have is no machine's answer and is not taken.
inline constexpr std::size_t MostAnswers = 1024;
inline constexpr std::size_t MostAnswerBytes = 4 * 1024 * 1024;
inline constexpr std::size_t MostInstances = 4096;
inline constexpr std::size_t MostInstancesInAnAnswer = 50;

// The answers of one search, taken one datagram at a time within the bounds above.
class ServerAnswers {
 public:
  // False once a bound is reached: the search reads no more.
  bool take(std::string_view datagram);
  std::vector<std::u16string> list() const { return serverList(instances_); }

 private:
  std::size_t answers_ = 0;
  std::size_t bytes_ = 0;
  std::vector<dataaccess::BrowsedInstance> instances_;
};

// Asks this machine (CLNT_UCAST_EX to 127.0.0.1) and the network (CLNT_BCAST_EX to the broadcast address of every
// interface that is up and has one), and collects the answers for the time given, or until a bound of ServerAnswers
// is reached. Empty when none answers, or when nothing could be sent.
std::vector<std::u16string> findServers(std::chrono::milliseconds within = ServerSearchTime);

}  // namespace connection
