#pragma once
// Carrying out one command on every server of the run: each server's work on a thread of its own, --jobs at once.

#include "cli/command_line.h"

namespace cli {

// Returns the exit code, the worst of the servers'; every text goes to standard output or standard error.
int run(const Command& command);

}  // namespace cli
