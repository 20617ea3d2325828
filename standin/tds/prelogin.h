#pragma once
// PRELOGIN: the client's option table is checked for sound bounds (options this server does not know are
// skipped), and the answer refuses encryption, which makes FreeTDS log in in the clear.

#include "tds/bytes.h"

namespace standin::tds {

void checkPrelogin(std::span<const uint8_t> payload);
Bytes preloginReply();

}  // namespace standin::tds
