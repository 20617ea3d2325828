#pragma once
// Writing a value of a data link into an ODBC connection string so that both parsers that read the string on its
// way find the same value there, and so the same keywords: unixODBC's driver manager, which takes DRIVER=, DSN=,
// SAVEFILE= and the DMConnAttr= kind for itself, then the driver it loads.

#include <string>
#include <string_view>
#include <variant>

namespace dataaccess {

// Who reads the value after the driver manager, and what for.
enum class ValueReader {
  FreeTds,    // FreeTDS 1.3
  Microsoft,  // Microsoft's ODBC drivers, which follow the ODBC rule for braces
  AnyDriver,  // a driver not known when composing (the one a DSN names): what every driver reads alike
  DsnName,    // a DSN's name, which the driver manager looks up itself as well as hands on
};

// The value as it goes after "key=", or the first character that no form of it carries to both parsers alike.
std::variant<std::u16string, char16_t> writtenValue(std::u16string_view value, ValueReader reader);

}  // namespace dataaccess
