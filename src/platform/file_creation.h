#pragma once
// Creating a file the way the system does it, with the system's own description when that fails.

#include <optional>
#include <string>

namespace platform {

// Creates path as a new empty file (read and write, replacing a file of that name, normal permissions) and closes
// it at once; the folder is not created. No value on success, else the system's description of the failure in the
// system's language, as it gives it.
std::optional<std::u16string> createEmptyFile(const std::u16string& path);

}  // namespace platform
