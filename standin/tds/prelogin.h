#pragma once
// PRELOGIN: the client's option table is read with every bound checked (options this server does not know are
// skipped), and the answer states the server's encryption choice.

#include "tds/bytes.h"

#include <optional>

namespace standin::tds {

struct PreloginRequest {
  std::optional<uint8_t> encryption;  // the ENCRYPTION option's value; nothing when the client left it out
};

PreloginRequest readPrelogin(std::span<const uint8_t> payload);
// VERSION, ENCRYPTION (the value given), INSTOPT, THREADID (empty) and MARS, in one packet's payload.
Bytes preloginReply(uint8_t encryption);

}  // namespace standin::tds
