#pragma once
// Carrying out one command: the listing, or one maintenance batch, printed as the server answers.

#include "cli/command_line.h"

namespace cli {

// Returns the exit code; every text goes to standard output or standard error.
int run(const Command& command);

}  // namespace cli
