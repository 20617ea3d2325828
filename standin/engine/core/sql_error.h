#pragma once
// How a statement fails: the messages it sends and how much of the batch it stops.

#include <vector>

#include "engine/core/types.h"

namespace standin {

// How far an error stops the work: its statement (the batch goes on with the next one), its scope (the batch, or
// the dynamic batch inside EXEC or sp_executesql, whose caller goes on), or the whole batch.
enum class Reach { Statement, Scope, Batch };

// An error of the T-SQL being run, not yet sent: its messages in order (the cause before its companion, such as
// 5069 or 3013), the number @@ERROR takes, and its reach. A failure of a dynamic batch, whose messages that batch
// sent itself, has none.
struct SqlError {
  std::vector<Message> messages;
  int number = 0;
  Reach reach = Reach::Statement;
};

[[noreturn]] inline void raise(const Message& message, Reach reach = Reach::Statement) {
  throw SqlError{{message}, message.number, reach};
}

// A refusal with its companion message, which gives @@ERROR its number: 5011 then 5069, 4208 then 3013.
[[noreturn]] inline void raise(const Message& cause, const Message& companion) {
  throw SqlError{{cause, companion}, companion.number, Reach::Statement};
}

// The client asked to cancel the batch; nothing more is sent.
struct Cancelled {};

}  // namespace standin
