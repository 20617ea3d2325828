#pragma once
// What the application's error display says for an exception that leaves a click handler, the same in every
// window of the tool.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace connection {

// A message as the error box shows it: a "." is put back when the last character comes after "." in character
// order (the data-access layer strips final full stops; a message ending in "!" or a digit keeps its ending).
std::u16string errorDisplayText(std::u16string_view message);

// The text for an exception, taken from the innermost one of a nested chain; no value for the silent abort.
std::optional<std::u16string> errorDisplayMessage(std::exception_ptr error);

}  // namespace connection
