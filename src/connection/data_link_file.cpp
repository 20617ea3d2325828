#include "connection/data_link_file.h"

#include "platform/file_creation.h"
#include "platform/services.h"
#include "text/strings.h"
#include "text/unicode.h"

#include <filesystem>
#include <system_error>

namespace connection {

std::u16string cannotCreateFileMessage(std::u16string_view path, std::u16string_view description) {
  std::u16string reason(description);
  while (!reason.empty() && (text::isSpace(reason.back()) || reason.back() == u'.' || reason.back() == u'。')) {
    reason.pop_back();
  }
  return text::format(u"Cannot create file \"%1\". %2", {path, reason});
}

void openDataLinkFile(const std::u16string& path, platform::DataLinkEditor& editor) {
  // What cannot be examined counts as absent: creating it then says what stands in the way.
  std::error_code unexamined;
  if (!std::filesystem::is_regular_file(text::toPath(path), unexamined)) {
    if (const auto failure = platform::createEmptyFile(path)) throw FileError(cannotCreateFileMessage(path, *failure));
  }
  editor.open(path);
}

}  // namespace connection
