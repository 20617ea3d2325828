#pragma once
// What a call of the tool's code raises, for tests that compare the error with the server's.

#include "dataaccess/error.h"
#include "text/unicode.h"

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// The data-access error that action raises, if any.
inline std::optional<dataaccess::Error> errorRaised(const std::function<void()>& action) {
  try {
    action();
  } catch (const dataaccess::Error& e) {
    return e;
  }
  return std::nullopt;
}

// Its message; a marker text when it raises none.
inline std::string errorOf(const std::function<void()>& action) {
  const auto error = errorRaised(action);
  return error ? text::toUtf8(error->message()) : "(no error)";
}

}  // namespace testsupport
