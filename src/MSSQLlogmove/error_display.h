#pragma once
// The application's error display: where an exception that leaves a click handler is shown. What it says is the
// core's rule (connection/error_display_text.h), the same in every window of the tool.

#include <exception>

namespace platform {
class ErrorBox;
}

namespace ui {

// Shows error in the error box unless it is the silent abort.
void showError(platform::ErrorBox& box, std::exception_ptr error);

}  // namespace ui
