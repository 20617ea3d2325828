#pragma once
// Reading the data link file the editor was started with, and writing it back so that it is never left half
// written.

#include "dataaccess/init_string.h"

#include <QString>

#include <optional>

namespace datalinkeditor {

struct LoadedLink {
  dataaccess::InitProperties properties;
  // Why the file's settings could not be read (the user is told; the file must not be replaced unasked). A missing
  // or empty file is no problem: it opens with the default provider, no password to be saved, and nothing else.
  std::optional<QString> problem;
};

LoadedLink loadLink(const QString& path);

// Writes a temporary file in the file's folder, flushes it to the disk and renames it over the file, so a full
// disk or a crash leaves the old file or the new one. A file that holds a password is readable and writable by its
// owner alone; any other is readable by every user of the machine, who connect with it. No value on success, else
// the system's description of what failed.
std::optional<QString> saveLink(const QString& path, const dataaccess::InitProperties& saved);

}  // namespace datalinkeditor
