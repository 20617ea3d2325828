#pragma once
// The one error type of the data-access layer, and the silent abort that the error display does not show.

#include <QString>

#include <exception>
#include <string>

namespace dataaccess {

class Error : public std::exception {
 public:
  // sqlState and nativeError are those of the driver's diagnostic record the message was taken from; the layer's
  // own errors have neither.
  explicit Error(QString message, QString sqlState = {}, int nativeError = 0)
      : message_(std::move(message)),
        sqlState_(std::move(sqlState)),
        nativeError_(nativeError),
        utf8_(message_.toStdString()) {}

  // The text as the user reads it: driver prefixes, trailing blanks, line breaks and full stops removed.
  const QString& message() const { return message_; }
  const QString& sqlState() const { return sqlState_; }
  // The server's error number (1205, 5011, …), or 0 when the error is not the server's.
  int nativeError() const { return nativeError_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  QString sqlState_;
  int nativeError_;
  std::string utf8_;
};

// The user cancelled a prompt: the action ends and nothing is shown.
class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace dataaccess
