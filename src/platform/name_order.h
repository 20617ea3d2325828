#pragma once
// The order in which SQL Server sorts database names: sysname is Unicode text, which its collations compare by the
// system's language-neutral Unicode rules, case aside ("a-b" beside "ab", "_" before the digits).

#include <string_view>

namespace platform {

// Negative, zero or positive as a sorts before, with or after b.
int compareNames(std::u16string_view a, std::u16string_view b);

}  // namespace platform
