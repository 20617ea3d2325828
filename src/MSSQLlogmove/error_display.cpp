#include "MSSQLlogmove/error_display.h"

#include "connection/data_link_file.h"
#include "dataaccess/error.h"
#include "platform/services.h"

namespace ui {

QString errorDisplayText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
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

std::optional<QString> errorDisplayMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(innermost(error));
  } catch (const dataaccess::SilentAbort&) {
    return std::nullopt;
  } catch (const dataaccess::Error& e) {
    return errorDisplayText(e.message());
  } catch (const connection::FileError& e) {
    return errorDisplayText(e.message());
  } catch (const std::exception& e) {
    return errorDisplayText(QString::fromUtf8(e.what()));
  } catch (...) {
    return errorDisplayText(QStringLiteral("未知错误"));
  }
}

void showError(platform::ErrorBox& box, std::exception_ptr error) {
  if (const auto text = errorDisplayMessage(error)) box.showError(*text);
}

}  // namespace ui
