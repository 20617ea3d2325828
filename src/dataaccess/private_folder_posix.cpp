#include "dataaccess/private_folder.h"

#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/messages.h"
#include "dataaccess/private_freetds_conf.h"
#include "text/unicode.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dataaccess {
namespace {

// $TMPDIR, or /tmp without it, without a final "/".
std::string temporaryFolder() {
  const char* named = std::getenv("TMPDIR");
  std::string folder = named && named[0] ? named : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The folder itself, not a link to one: a link's target may be changed by whoever owns the link's folder.
int openFolder(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isOwnAlone(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 07777) == 0700;
}

}  // namespace

PrivateFolder::PrivateFolder() {
  std::string runtime;
  std::string temporary;
  {
    const FreeTdsConfUnchanged reading;  // of XDG_RUNTIME_DIR and TMPDIR
    if (const char* named = std::getenv("XDG_RUNTIME_DIR")) runtime = named;
    temporary = temporaryFolder();
  }
  // A relative path would name a folder that depends on where the program was started.
  if (runtime.starts_with('/')) {
    fd_ = openFolder(runtime);
    if (fd_ >= 0 && isOwnAlone(fd_)) {
      path_ = runtime;
      return;
    }
    if (fd_ >= 0) ::close(fd_);
  }

  // mkdtemp makes a folder of a new name, mode 0700, or fails: it never takes one that someone made first.
  path_ = temporary + "/quorvel-XXXXXX";
  const auto unavailable = [&](int error) {
    return Error(messages::privateFolderUnavailable(text::fromUtf8(runtime), text::fromUtf8(temporary),
                                                    systemReason(error)));
  };
  if (!mkdtemp(path_.data())) throw unavailable(errno);
  fd_ = openFolder(path_);
  if (fd_ < 0) {
    const int error = errno;
    ::rmdir(path_.c_str());
    throw unavailable(error);
  }
  // Where others may rename what the temporary folder holds, the folder at that path may no longer be the one made.
  if (!isOwnAlone(fd_)) {
    ::close(fd_);
    throw Error(messages::privateConfFolderUnsafe(text::fromUtf8(path_)));
  }
  made_ = true;
}

PrivateFolder::~PrivateFolder() {
  ::close(fd_);
  if (made_) ::rmdir(path_.c_str());
}

}  // namespace dataaccess
