#include "standin_journal.h"

#include <charconv>
#include <fstream>

namespace testsupport {

JournalEntry journalEntry(std::string_view line) {
  JournalEntry entry;
  const auto first = line.find(' ');
  if (first == std::string_view::npos) return entry;
  std::from_chars(line.data(), line.data() + first, entry.connection);
  const std::string_view rest = line.substr(first + 1);
  const auto second = rest.find(' ');
  entry.kind = rest.substr(0, second);
  if (second != std::string_view::npos) entry.text = rest.substr(second + 1);
  return entry;
}

std::vector<JournalEntry> readJournal(const std::filesystem::path& file) {
  std::vector<JournalEntry> entries;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) entries.push_back(journalEntry(line));
  return entries;
}

}  // namespace testsupport
