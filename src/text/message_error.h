#pragma once
// What every error of the tool's own layers is: a text for the user, in UTF-16 for the windows and in UTF-8 as
// what() for anything that knows only std::exception. Each layer derives its one error type from it.

#include "text/unicode.h"

#include <exception>
#include <string>

namespace text {

class MessageError : public std::exception {
 public:
  explicit MessageError(std::u16string message) : message_(std::move(message)), utf8_(toUtf8(message_)) {}
  const std::u16string& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

}  // namespace text
