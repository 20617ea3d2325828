#pragma once
// The password prompt for a data link that names a login without a saved password: a modal dialog with the
// question, a field that shows no character typed, OK and Cancel.

#include <windows.h>

#include <optional>
#include <string>

namespace win32 {

// The password typed, or no value when the user cancels or closes the dialog.
std::optional<std::u16string> askPassword(HWND owner, const std::u16string& title, const std::u16string& login,
                                          const std::u16string& server);

// The identifiers of the dialog's question and field.
inline constexpr int PasswordQuestionId = 100;
inline constexpr int PasswordFieldId = 101;

}  // namespace win32
