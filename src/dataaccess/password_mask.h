#pragma once
// Taking the password out of a connection string quoted in a driver's or the driver manager's text. Such texts
// quote one when a value was read as another keyword (unixODBC: "Can't open lib 'x};PWD={…}'") or when a driver
// echoes what it was given; the text then reaches standard error, a JSON report or the window.

#include <string>
#include <string_view>

namespace dataaccess {

// The text with the value after every "PWD=" and "Password=" (in any case) replaced by "***": a braced value through
// the last "}" of the text, since a "}" may belong to the password under either reading of braces, a bare one to
// the next ";" or the end.
std::u16string withoutPasswords(std::u16string_view text);

}  // namespace dataaccess
