#include "MSSQLlogmove/error_display.h"

#include "connection/error_display_text.h"
#include "platform/services.h"

namespace ui {

void showError(platform::ErrorBox& box, std::exception_ptr error) {
  if (const auto text = connection::errorDisplayMessage(error)) box.showError(*text);
}

}  // namespace ui
