#include "dataaccess/private_freetds_conf.h"

#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/freetds_section.h"
#include "dataaccess/messages.h"
#include "text/unicode.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace dataaccess {
namespace {

std::shared_mutex& environmentLock() {
  static std::shared_mutex lock;
  return lock;
}

Error unwritable(const std::string& folder, int error) {
  return Error(messages::privateConfUnwritable(text::fromUtf8(folder), systemReason(error)));
}

// $TMPDIR, or /tmp without it, without a final "/".
std::string temporaryFolder() {
  const char* named = std::getenv("TMPDIR");
  std::string folder = named && named[0] ? named : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// $XDG_RUNTIME_DIR is this user's alone by its definition; the temporary folder is everyone's, so the file goes
// into a folder of this user's there, which must be nobody else's when it is found already made.
std::string privateFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return runtime;
  const std::string folder = temporaryFolder() + "/quorvel-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw unwritable(folder, errno);
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0) throw unwritable(folder, errno);
  if (!S_ISDIR(status.st_mode) || status.st_uid != getuid() || (status.st_mode & 077) != 0) {
    throw Error(messages::privateConfFolderUnsafe(text::fromUtf8(folder)));
  }
  return folder;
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

}  // namespace

PrivateFreeTdsConf::PrivateFreeTdsConf(const ServerAddress& address) {
  const std::string folder = [] {
    const FreeTdsConfUnchanged reading;  // of XDG_RUNTIME_DIR and TMPDIR
    return privateFolder();
  }();
  const std::string unique = "XXXXXX";
  const std::string suffix = ".conf";
  path_ = folder + "/freetds-" + unique + suffix;
  // Made new (never an existing file) and readable by its owner alone before anything is written.
  const int fd = mkstemps(path_.data(), int(suffix.size()));
  if (fd < 0) throw unwritable(folder, errno);
  const std::string made = path_.substr(path_.size() - suffix.size() - unique.size(), unique.size());
  section_ = u"quorvel-" + text::fromUtf8(made);
  const bool written = fchmod(fd, 0600) == 0 && writeAll(fd, freeTdsSection(section_, address));
  const int error = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(path_.c_str());
    throw unwritable(folder, written ? errno : error);
  }
}

PrivateFreeTdsConf::~PrivateFreeTdsConf() { ::unlink(path_.c_str()); }

FreeTdsConfInUse::FreeTdsConfInUse(const PrivateFreeTdsConf& conf) : lock_(environmentLock()) {
  if (const char* now = std::getenv("FREETDSCONF")) before_ = now;
  ::setenv("FREETDSCONF", conf.path().c_str(), 1);
}

FreeTdsConfInUse::~FreeTdsConfInUse() {
  if (before_) {
    ::setenv("FREETDSCONF", before_->c_str(), 1);
  } else {
    ::unsetenv("FREETDSCONF");
  }
}

FreeTdsConfUnchanged::FreeTdsConfUnchanged() : lock_(environmentLock()) {}

}  // namespace dataaccess
