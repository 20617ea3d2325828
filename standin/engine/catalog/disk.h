#pragma once
// The server's file system: a Windows path X:\a\b stands for DIR/disks/X/a/b, and an absolute Linux path /a/b, as
// SQL Server on Linux takes it (with "\" accepted as a separator as well), for DIR/disks/root/a/b. Only drives that
// exist under DIR/disks are reachable; a path that would leave the tree is not found.

#include <filesystem>
#include <string>

namespace standin {

enum class DiskError { None, FileNotFound, PathNotFound, AccessDenied, BadName };

struct DiskPath {
  std::filesystem::path local;
  DiskError error = DiskError::None;
};

// The local file for a server path. Checks the syntax and the drive, not whether the folder exists.
DiskPath mapServerPath(const std::filesystem::path& disksRoot, const std::string& serverPath);

// Where a new file at that server path would be written, or why it cannot be: the folder must exist and be
// writable, and the path must not name a folder.
DiskPath checkWritable(const std::filesystem::path& disksRoot, const std::string& serverPath);

// The existing file at that server path that a backup may be read from, or why it cannot be: the file must be
// there (2), and be a plain file inside the tree, not a folder or a link (5).
DiskPath checkReadable(const std::filesystem::path& disksRoot, const std::string& serverPath);

// The operating system's error as SQL Server words it: "3(The system cannot find the path specified.)".
std::string osErrorText(DiskError error);

}  // namespace standin
