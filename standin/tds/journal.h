#pragma once
// DIR/journal.log: a line per request received, so tests can count round trips and read exactly what a client
// sent, except a password: a batch that sets one is written as SQL Server's trace shows it. Readable by the
// server's owner alone. Shared by all connections; each line is flushed as it is written.

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace standin::tds {

// "<connection> <kind>" (login, sspi: a further leg of a Windows login, which records nothing of its token; batch,
// rpc, attention), and "<connection> <kind> <text>" where there is a text (for a batch, its trace text; for a login,
// how the connection is protected: "tls=none", "tls=login", "tls=full" or "tls=strict"), each LF in it written as
// \n and each CR as \r.
std::string journalLine(int connection, std::string_view kind, std::string_view text = {});

class Journal {
 public:
  // Made with mode 0600, or set to it when it exists with other bits. Throws std::runtime_error naming the file when
  // it cannot be opened or its mode set.
  explicit Journal(const std::filesystem::path& file);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  void record(int connection, std::string_view kind, std::string_view text = {});

 private:
  std::mutex mutex_;
  std::FILE* file_;
};

}  // namespace standin::tds
