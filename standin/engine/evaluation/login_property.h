#pragma once
// LOGINPROPERTY(login, property): what the server keeps of a SQL login's password and settings.

#include <string>

#include "engine/catalog/instance.h"
#include "engine/core/value.h"

namespace standin {

// NULL for a login that is not a SQL login, one the asker (asking) may not see, or a property the server does
// not know. The stand-in keeps no failed attempts, no lockout and no password history, and no policy that lets
// a password expire: those properties answer as for a login that never failed and never expires.
Datum loginProperty(Instance& instance, const std::string& asking, const std::string& login,
                    const std::string& property);

}  // namespace standin
