#pragma once
// What the server says while it runs a batch, handed out step by step as the driver reads it.

#include <functional>
#include <string>

namespace dataaccess {

struct ServerMessage {
  int number = 0;           // the server's message number (5701, 3014, 5011, …); 0 for PRINT and the driver's own
  std::u16string sqlState;  // class 01 for an informational message
  std::u16string text;      // as the server wrote it, the driver's bracketed prefixes removed
  bool error = false;
};

using MessageObserver = std::function<void(const ServerMessage&)>;

}  // namespace dataaccess
