#pragma once
// Where a run without a window gets the password of a data link that saves none. Never from an argument: the
// arguments of a process are visible to every user of the machine.

#include "dataaccess/password_prompt.h"

#include <QString>

namespace cli {

inline const char* const PasswordVariable = "QUORVEL_PASSWORD";

// Asks on the terminal without echo when standard input is one; otherwise takes the environment variable
// QUORVEL_PASSWORD; otherwise throws Failure (no connection), saying so. dataLinkFile is named in that message.
dataaccess::PasswordPrompt commandLinePasswordPrompt(const QString& dataLinkFile);

}  // namespace cli
