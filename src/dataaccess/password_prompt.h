#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace dataaccess {

// Asked for the password of a data link that names a login without a saved one. Returns no value when the user
// cancels, which makes connecting end in SilentAbort; an empty prompt counts as cancelled.
using PasswordPrompt = std::function<std::optional<QString>(const QString& login, const QString& server)>;

}  // namespace dataaccess
