#include "engine/catalog/disk.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace standin {

namespace fs = std::filesystem;

namespace {

// SQL Server on Linux reports a missing folder as the file not found; on Windows as the path not found.
bool isLinuxPath(const std::string& serverPath) { return !serverPath.empty() && serverPath[0] == '/'; }

DiskError notFound(const std::string& serverPath) {
  return isLinuxPath(serverPath) ? DiskError::FileNotFound : DiskError::PathNotFound;
}

}  // namespace

DiskPath mapServerPath(const fs::path& disksRoot, const std::string& serverPath) {
  const bool linuxPath = isLinuxPath(serverPath);
  fs::path local;
  size_t start;
  if (linuxPath) {
    local = disksRoot / "root";
    start = 1;
  } else {
    if (serverPath.size() < 3 || serverPath[1] != ':' || (serverPath[2] != '\\' && serverPath[2] != '/') ||
        !std::isalpha(static_cast<unsigned char>(serverPath[0])))
      return {{}, DiskError::PathNotFound};
    local = disksRoot / std::string(1, static_cast<char>(std::toupper(serverPath[0])));
    start = 3;
  }
  std::error_code ec;
  if (!fs::is_directory(local, ec)) return {{}, notFound(serverPath)};
  std::string part;
  std::vector<std::string> parts;
  for (size_t i = start; i <= serverPath.size(); i++) {
    if (i == serverPath.size() || serverPath[i] == '\\' || serverPath[i] == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(serverPath[i]);
    }
  }
  for (size_t i = 0; i < parts.size(); i++) {
    const auto& p = parts[i];
    if (p.empty() || p == ".") continue;
    if (p == "..") return {{}, notFound(serverPath)};
    // Linux takes every character but the separators in a file name; Windows refuses these.
    if (!linuxPath && p.find_first_of(":*?\"<>|") != std::string::npos) return {{}, DiskError::BadName};
    local /= p;
  }
  return {local, DiskError::None};
}

DiskPath checkWritable(const fs::path& disksRoot, const std::string& serverPath) {
  DiskPath mapped = mapServerPath(disksRoot, serverPath);
  if (mapped.error != DiskError::None) return mapped;
  std::error_code ec;
  // A folder, or a link that could lead out of the tree, is not a file the server may write.
  if (serverPath.back() == '\\' || serverPath.back() == '/' || fs::is_directory(mapped.local, ec) ||
      fs::is_symlink(mapped.local, ec))
    return {{}, DiskError::AccessDenied};
  fs::path folder = mapped.local.parent_path();
  // Symbolic links could point out of the tree; the folder must really lie inside it.
  auto canonicalRoot = fs::weakly_canonical(disksRoot, ec);
  auto canonicalFolder = fs::weakly_canonical(folder, ec);
  auto rel = canonicalFolder.lexically_relative(canonicalRoot);
  if (ec || rel.empty() || *rel.begin() == "..") return {{}, notFound(serverPath)};
  if (!fs::is_directory(folder, ec)) return {{}, notFound(serverPath)};
  struct stat st {};
  // Judged by the folder's mode bits, so that a read-only folder refuses also when the server runs as root.
  if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) == 0) return {{}, DiskError::AccessDenied};
  return mapped;
}

DiskPath checkReadable(const fs::path& disksRoot, const std::string& serverPath) {
  DiskPath mapped = mapServerPath(disksRoot, serverPath);
  if (mapped.error != DiskError::None) return mapped;
  std::error_code ec;
  if (fs::is_symlink(mapped.local, ec)) return {{}, DiskError::AccessDenied};
  auto canonicalRoot = fs::weakly_canonical(disksRoot, ec);
  auto canonicalFolder = fs::weakly_canonical(mapped.local.parent_path(), ec);
  auto rel = canonicalFolder.lexically_relative(canonicalRoot);
  if (ec || rel.empty() || *rel.begin() == ".." || !fs::exists(mapped.local, ec)) return {{}, DiskError::FileNotFound};
  if (!fs::is_regular_file(mapped.local, ec)) return {{}, DiskError::AccessDenied};
  return mapped;
}

std::string osErrorText(DiskError error) {
  switch (error) {
    case DiskError::FileNotFound: return "2(The system cannot find the file specified.)";
    case DiskError::PathNotFound: return "3(The system cannot find the path specified.)";
    case DiskError::AccessDenied: return "5(Access is denied.)";
    case DiskError::BadName: return "123(The filename, directory name, or volume label syntax is incorrect.)";
    case DiskError::None: break;
  }
  return "0(The operation completed successfully.)";
}

}  // namespace standin
