#pragma once
// The folder a connection's own freetds.conf is made in: one that no other user may enter, list or change. It is
// held open, and checked through its descriptor, so that what was checked is what the file goes into, whatever
// becomes of its path meanwhile.

#include <string>

namespace dataaccess {

class PrivateFolder {
 public:
  // $XDG_RUNTIME_DIR when it is a folder of the effective user's with mode 0700, as the XDG base directory rules
  // define it; one that is not (another user's, kept by `sudo -E`, or one others may enter) is passed over. Else a
  // folder made for this object alone under the temporary folder, a folder under a name of its own that no one else
  // can have made first. Throws Error when neither can be had, saying why.
  PrivateFolder();
  // Closes the folder and removes the one made for this object, which must be empty by then.
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  int descriptor() const { return fd_; }
  // For messages only: the folder itself is reached through the descriptor.
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  bool made_ = false;
};

}  // namespace dataaccess
