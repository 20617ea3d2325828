#pragma once
// The application's error display: what an exception that leaves a click handler shows, and where.

#include <QString>

#include <exception>
#include <optional>

namespace platform {
class ErrorBox;
}

namespace ui {

// A message as the error box shows it: a "." is put back when the last character comes after "." in character
// order (the data-access layer strips final full stops; a message ending in "!" or a digit keeps its ending).
QString errorDisplayText(const QString& message);

// The text for an exception, taken from the innermost one of a nested chain; no value for the silent abort.
std::optional<QString> errorDisplayMessage(std::exception_ptr error);

// Shows error in the error box unless it is the silent abort.
void showError(platform::ErrorBox& box, std::exception_ptr error);

}  // namespace ui
