#include "tds/journal.h"

#include <stdexcept>

namespace standin::tds {

std::string journalLine(int connection, std::string_view kind, std::string_view batch) {
  std::string line = std::to_string(connection) + ' ';
  line += kind;
  if (kind == "batch") {
    line += ' ';
    for (const char c : batch) {
      if (c == '\n') line += "\\n";
      else if (c == '\r') line += "\\r";
      else line += c;
    }
  }
  line += '\n';
  return line;
}

Journal::Journal(const std::filesystem::path& file) : file_(std::fopen(file.c_str(), "a")) {
  if (!file_) throw std::runtime_error("cannot open " + file.string() + " for writing");
}

Journal::~Journal() { std::fclose(file_); }

void Journal::record(int connection, std::string_view kind, std::string_view batch) {
  const std::string line = journalLine(connection, kind, batch);
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace standin::tds
