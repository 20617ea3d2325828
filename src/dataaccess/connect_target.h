#pragma once
// From the query's connection string to what the ODBC driver manager is given: the string's own properties, or
// those of the data link file it names ("FILE NAME=path"), translated for a registered driver.

#include "dataaccess/odbc_translation.h"
#include "dataaccess/password_prompt.h"

#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {

// Reads the data link file (when named) at this moment, asks for a missing password through the prompt, and
// throws Error (or SilentAbort when the prompt is cancelled or there is none) with a text the user can act on.
// A string with neither a provider nor a file name is an ODBC connection string and is passed on as it stands.
OdbcConnectTarget resolveConnectTarget(std::u16string_view connectionString,
                                       const std::vector<std::u16string>& registeredDrivers,
                                       const PasswordPrompt& prompt);

}  // namespace dataaccess
