#pragma once
// OLE DB initialization strings ("Provider=SQLOLEDB.1;Data Source=srv;…"): reading them into properties and
// writing properties back in the form the data link editor of Windows reads.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dataaccess {

struct InitProperty {
  std::u16string key;  // as written, with "==" read as "="; keys compare without regard to case
  std::u16string value;
  bool operator==(const InitProperty&) const = default;
};
using InitProperties = std::vector<InitProperty>;

// The properties in the order written, or no value when the text breaks the grammar (an unclosed quote, text
// after a closing quote, a key without "=", an unquoted value ending in a quote).
std::optional<InitProperties> parseInitString(std::u16string_view text);

// The value of the last property of that key (as OLE DB takes it), or no value when the key is absent.
std::optional<std::u16string> findProperty(const InitProperties& properties, std::u16string_view key);

// Overwrites every value (text/wipe.h), a password among them, and leaves the list empty.
void wipe(InitProperties& properties);

// "key=value" pairs joined by ";", each value bare when it can be, else in quotes that the parser reads back.
std::u16string composeInitString(const InitProperties& properties);

}  // namespace dataaccess
