#pragma once
// Where a run without a window gets the password of a data link that saves none. Never from an argument: the
// arguments of a process are visible to every user of the machine.

#include "dataaccess/password_prompt.h"

#include <QString>

#include <optional>

namespace cli {

inline const char* const PasswordVariable = "QUORVEL_PASSWORD";

// What the process offers: a terminal to ask on, or else the environment variable. Taken once, before any server
// is worked on: the environment is not read while other threads connect (the data-access layer may be changing
// FREETDSCONF for one of them).
struct PasswordSource {
  PasswordSource() = default;
  // The variable's value is wiped when the source goes, at the end of the run.
  ~PasswordSource();
  PasswordSource(const PasswordSource&) = default;
  PasswordSource& operator=(const PasswordSource&) = default;

  bool terminal = false;
  std::optional<QString> variable;
};

PasswordSource processPasswordSource();

// Asks on the terminal without echo when there is one, one server at a time and with nothing else written
// meanwhile; otherwise takes the environment variable's value; otherwise throws Failure (no connection), saying so.
// dataLinkFile is named in that message.
dataaccess::PasswordPrompt commandLinePasswordPrompt(const QString& dataLinkFile, const PasswordSource& source);

}  // namespace cli
