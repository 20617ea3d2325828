#include "connection/error_display_text.h"

#include "dataaccess/error.h"
#include "text/message_error.h"
#include "text/unicode.h"

namespace connection {

std::u16string errorDisplayText(std::u16string_view message) {
  std::u16string text(message);
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

namespace {

std::exception_ptr innermost(std::exception_ptr error) {
  for (;;) {
    try {
      std::rethrow_exception(error);
    } catch (const std::nested_exception& nested) {
      if (!nested.nested_ptr()) return error;
      error = nested.nested_ptr();
    } catch (...) {
      return error;
    }
  }
}

}  // namespace

std::optional<std::u16string> errorDisplayMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(innermost(error));
  } catch (const dataaccess::SilentAbort&) {
    return std::nullopt;
  } catch (const text::MessageError& e) {
    return errorDisplayText(e.message());
  } catch (const std::exception& e) {
    return errorDisplayText(text::fromUtf8(e.what()));
  } catch (...) {
    return errorDisplayText(u"未知错误");
  }
}

}  // namespace connection
