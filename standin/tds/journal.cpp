#include "tds/journal.h"

#include <stdexcept>

namespace standin::tds {

std::string journalLine(int connection, std::string_view kind, std::string_view text) {
  std::string line = std::to_string(connection) + ' ';
  line += kind;
  // A batch line keeps its blank even for an empty batch: the text is whatever follows it.
  if (kind == "batch" || !text.empty()) {
    line += ' ';
    for (const char c : text) {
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

void Journal::record(int connection, std::string_view kind, std::string_view text) {
  const std::string line = journalLine(connection, kind, text);
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace standin::tds
