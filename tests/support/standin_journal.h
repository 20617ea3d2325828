#pragma once
// The stand-in's journal.log read back as requests. The server writes a line per request it receives,
// "<connection> <kind>", for a batch "<connection> batch <text>" with each line break written as \n or \r, and for
// a login "<connection> login tls=<none|login|full|strict>", how the connection was protected.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct JournalEntry {
  int connection = 0;
  std::string kind;  // "login", "sspi" (a further leg of a Windows login), "batch", "rpc", "attention"
  std::string text;  // a batch's text as written, a login's "tls=…"; empty for the other kinds
};

// One line of the journal; a line without a blank after the connection gives an entry of no kind.
JournalEntry journalEntry(std::string_view line);

// The journal's entries in the order received; none when the server has written no journal yet.
std::vector<JournalEntry> readJournal(const std::filesystem::path& file);

}  // namespace testsupport
