#pragma once
// Reading the requests that follow the login: SQL batch text and the name of a called procedure.

#include "tds/bytes.h"

#include <string>

namespace standin::tds {

// The batch text as UTF-8. From 7.2 on the text follows the ALL_HEADERS block.
std::string batchText(std::span<const uint8_t> payload, Version version);
// The procedure an RPC request names, also when it is called by number.
std::string rpcProcedure(std::span<const uint8_t> payload, Version version);

}  // namespace standin::tds
