#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dataaccess {

// Asked for the password of a data link that names a login without a saved one. Returns no value when the user
// cancels, which makes connecting end in SilentAbort; an empty prompt counts as cancelled.
using PasswordPrompt =
    std::function<std::optional<std::u16string>(const std::u16string& login, const std::u16string& server)>;

}  // namespace dataaccess
