#pragma once
// A freetds.conf of one connection's own, which FreeTDS is pointed at only while that connection is made. The
// machine's /etc/freetds/freetds.conf is neither read for it nor changed, nor is any other freetds.conf.

#include "dataaccess/odbc_translation.h"

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace dataaccess {

class PrivateFreeTdsConf {
 public:
  // Writes the address's section, under a name made for it, to a new file that only this user may read, in a folder
  // no other user may change (private_folder.h), and removes the file's name, and the folder when one was made for
  // it, at once: the file is held open, and FreeTDS reads it through this process's descriptor, so that no one can
  // swap it or remove it to make FreeTDS read another. Throws Error when it cannot, or when FreeTDS could not reach the file that way, and
  // always on Windows, where FreeTDS is not pointed at a file of the process's own.
  explicit PrivateFreeTdsConf(const ServerAddress& address);
  // Closes the file, which goes with it.
  ~PrivateFreeTdsConf();
  PrivateFreeTdsConf(const PrivateFreeTdsConf&) = delete;
  PrivateFreeTdsConf& operator=(const PrivateFreeTdsConf&) = delete;

  const std::u16string& sectionName() const { return section_; }
  // What FreeTDS is to open: the file through its descriptor, /proc/self/fd/N.
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::u16string section_;
};

// FreeTDS finds the file through the FREETDSCONF environment variable, which is the whole process's: while this
// object lives it names the file, and no other connection of the process is being made; then it is put back. So
// are TDSHOST, TDSPORT and TDSVER, which FreeTDS would take over the section's own host, port and TDS version and
// which are removed meanwhile: an environment handed down (`sudo -E`) would otherwise send the connection elsewhere.
class FreeTdsConfInUse {
 public:
  explicit FreeTdsConfInUse(const PrivateFreeTdsConf& conf);
  ~FreeTdsConfInUse();
  FreeTdsConfInUse(const FreeTdsConfInUse&) = delete;
  FreeTdsConfInUse& operator=(const FreeTdsConfInUse&) = delete;

 private:
  std::unique_lock<std::shared_mutex> lock_;
  std::vector<std::pair<const char*, std::optional<std::string>>> before_;
};

// Held while a connection that needs no file of its own is made, and while a failed one is examined, on any
// thread: FreeTDS, the driver manager and Kerberos read the environment then, which setenv must not change under
// them (it may move the environment's array), and FREETDSCONF must not name another connection's file.
class FreeTdsConfUnchanged {
 public:
  FreeTdsConfUnchanged();

 private:
  std::shared_lock<std::shared_mutex> lock_;
};

}  // namespace dataaccess
