#include "dataaccess/private_freetds_conf.h"

#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/freetds_section.h"
#include "dataaccess/messages.h"
#include "dataaccess/private_folder.h"
#include "text/unicode.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dataaccess {
namespace {

std::shared_mutex& environmentLock() {
  static std::shared_mutex lock;
  return lock;
}

// Twelve letters and digits from the kernel's random source, a name that no other call of this process or another
// makes too; false with errno when the source fails.
bool makeUniqueName(std::string& name) {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[12];
  for (size_t done = 0; done < sizeof bytes;) {
    const ssize_t got = getrandom(bytes + done, sizeof bytes - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    done += size_t(got);
  }
  for (const unsigned char byte : bytes) name += Letters[byte % (sizeof Letters - 1)];
  return true;
}

bool writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += size_t(written);
  }
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

PrivateFreeTdsConf::PrivateFreeTdsConf(const ServerAddress& address) {
  const PrivateFolder folder;
  const auto unwritable = [&](int error) {
    return Error(messages::privateConfUnwritable(text::fromUtf8(folder.path()), systemReason(error)));
  };
  std::string unique;
  if (!makeUniqueName(unique)) throw unwritable(errno);
  const std::string name = "freetds-" + unique + ".conf";
  // Made new (never an existing file or a link) and readable by its owner alone before anything is written.
  fd_ = openat(folder.descriptor(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) throw unwritable(errno);
  section_ = u"quorvel-" + text::fromUtf8(unique);
  const bool written = fchmod(fd_, 0600) == 0 && writeAll(fd_, freeTdsSection(section_, address));
  const int error = errno;
  // The name goes at once: FreeTDS reads the file through this descriptor, and nothing is left behind should the
  // process end before this object does.
  ::unlinkat(folder.descriptor(), name.c_str(), 0);
  if (!written) {
    ::close(fd_);
    throw unwritable(error);
  }

  // FreeTDS opens the file by this path, as it would by any. It must reach this very file: for a section it does
  // not find, FreeTDS goes on to $FREETDS/etc/freetds.conf, ~/.freetds.conf and the system's file, and connects
  // with whatever their [global] sections say.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
  struct stat made {};
  struct stat reached {};
  const int reading = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  const bool reachable = reading >= 0 && fstat(reading, &reached) == 0 && fstat(fd_, &made) == 0 &&
                         sameFile(made, reached);
  const int unreachable = reading < 0 ? errno : ENOENT;
  if (reading >= 0) ::close(reading);
  if (!reachable) {
    ::close(fd_);
    throw Error(messages::privateConfUnreadable(text::fromUtf8(path_), systemReason(unreachable)));
  }
}

PrivateFreeTdsConf::~PrivateFreeTdsConf() { ::close(fd_); }

FreeTdsConfInUse::FreeTdsConfInUse(const PrivateFreeTdsConf& conf) : lock_(environmentLock()) {
  for (const char* name : {"FREETDSCONF", "TDSHOST", "TDSPORT", "TDSVER"}) {
    const char* now = std::getenv(name);
    before_.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
    ::unsetenv(name);
  }
  ::setenv("FREETDSCONF", conf.path().c_str(), 1);
}

FreeTdsConfInUse::~FreeTdsConfInUse() {
  for (const auto& [name, value] : before_) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
}

FreeTdsConfUnchanged::FreeTdsConfUnchanged() : lock_(environmentLock()) {}

}  // namespace dataaccess
