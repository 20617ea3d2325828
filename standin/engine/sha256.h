#pragma once
// SHA-256, for storing login passwords as salted hashes rather than in the clear.

#include <string>
#include <string_view>

namespace standin {

// The digest as 64 lowercase hex digits.
std::string sha256Hex(std::string_view data);

}  // namespace standin
