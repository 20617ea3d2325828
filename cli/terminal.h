#pragma once
// The terminal, where there is one: the only system calls of the command-line program.

#include <QString>

#include <optional>

namespace cli {

bool standardInputIsTerminal();

// Shows prompt on standard error and reads one line from the terminal with its echo turned off; no value at the
// end of input.
std::optional<QString> readHiddenLine(const QString& prompt);

}  // namespace cli
