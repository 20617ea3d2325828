#include "tds/journal.h"

#include "engine/syntax/trace_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace standin::tds {
namespace {

// The journal holds every batch a client sent, logins' names and other users' queries among them: it is for the
// server's owner alone, however an earlier version or a copy left the file's bits.
std::FILE* openOwnerOnly(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string() + " for writing: " + std::strerror(errno));
  if (::fchmod(fd, 0600) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error("cannot make " + file.string() + " readable by its owner alone: " + std::strerror(error));
  }
  std::FILE* stream = ::fdopen(fd, "a");
  if (!stream) {
    ::close(fd);
    throw std::runtime_error("cannot open " + file.string() + " for writing");
  }
  return stream;
}

}  // namespace

std::string journalLine(int connection, std::string_view kind, std::string_view text) {
  std::string line = std::to_string(connection) + ' ';
  line += kind;
  // A batch line keeps its blank even for an empty batch: the text is whatever follows it.
  if (kind == "batch" || !text.empty()) {
    line += ' ';
    const std::string shown = kind == "batch" ? traceText(std::string(text)) : std::string(text);
    for (const char c : shown) {
      if (c == '\n') line += "\\n";
      else if (c == '\r') line += "\\r";
      else line += c;
    }
  }
  line += '\n';
  return line;
}

Journal::Journal(const std::filesystem::path& file) : file_(openOwnerOnly(file)) {}

Journal::~Journal() { std::fclose(file_); }

void Journal::record(int connection, std::string_view kind, std::string_view text) {
  const std::string line = journalLine(connection, kind, text);
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace standin::tds
