#pragma once
// The one error type of the data-access layer, and the silent abort that the error display does not show.

#include <QString>

#include <exception>
#include <string>

namespace dataaccess {

class Error : public std::exception {
 public:
  explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
  // The text as the user reads it: driver prefixes, trailing blanks, line breaks and full stops removed.
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

// The user cancelled a prompt: the action ends and nothing is shown.
class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace dataaccess
