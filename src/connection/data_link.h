#pragma once

#include <string>
#include <string_view>

namespace connection {

// The connection string that makes the data-access layer take the provider and every connection property from the
// data link file at dataLinkFile.
inline std::u16string DataLinkConnectionString(std::u16string_view dataLinkFile) {
  return u"FILE NAME=" + std::u16string(dataLinkFile);
}

}  // namespace connection
