#pragma once
// The action of "选择数据库": make sure the data link file exists, then open it in the data link editor.

#include <QString>

#include <exception>
#include <string>

namespace platform {
class DataLinkEditor;
}

namespace connection {

// The data link file could not be created. The connection layer's own error, apart from the data-access layer's:
// it concerns a file of this machine, never the server, so it has no SQLSTATE or server number. The error display
// shows message(); what() carries the same text in UTF-8 for anything outside Qt.
class FileError : public std::exception {
 public:
  explicit FileError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

// "Cannot create file "path". description", the description's trailing blanks, line breaks and full stops removed
// (the error display puts one full stop back).
QString cannotCreateFileMessage(const QString& path, const QString& description);

// A file at path (following links; a directory does not count, nor a path that cannot be examined) is left as it
// is; otherwise an empty one is created, its folder not. Then the editor opens it without being waited for.
// FileError when the file cannot be created; the editor is not opened then.
void openDataLinkFile(const QString& path, platform::DataLinkEditor& editor);

}  // namespace connection
