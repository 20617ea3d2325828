#pragma once
// The action of "选择数据库": make sure the data link file exists, then open it in the data link editor.

#include "text/message_error.h"

#include <string>
#include <string_view>

namespace platform {
class DataLinkEditor;
}

namespace connection {

// The data link file could not be created. The connection layer's own error, apart from the data-access layer's:
// it concerns a file of this machine, never the server, so it has no SQLSTATE or server number.
class FileError : public text::MessageError {
 public:
  using MessageError::MessageError;
};

// "Cannot create file "path". description", the description's trailing blanks, line breaks and full stops removed
// (the error display puts one full stop back).
std::u16string cannotCreateFileMessage(std::u16string_view path, std::u16string_view description);

// A file at path (following links; a directory does not count, nor a path that cannot be examined) is left as it
// is; otherwise an empty one is created, its folder not. Then the editor opens it without being waited for.
// FileError when the file cannot be created; the editor is not opened then.
void openDataLinkFile(const std::u16string& path, platform::DataLinkEditor& editor);

}  // namespace connection
