#include "dataaccess/connection_value.h"

#include <algorithm>
#include <optional>

namespace dataaccess {
namespace {

// unixODBC 2.3's SQLDriverConnectW parses a copy of the string narrowed unit by unit to its low byte, without
// iconv, and hands the driver the UTF-16 string itself: so for the driver manager "Ž" (U+017D) closes a braced value
// as "}" does and "Ļ" (U+013B) ends a bare one as ";", while the driver reads the real characters. A unit whose low
// byte is 0 (U+0100, "一") only cuts the manager's copy short, after the Driver or DSN it reads first, which takes
// no keyword away that it needs and gives it none.
bool readsAs(char16_t unit, char ascii) { return unit == ascii || (unit > 0xFF && (unit & 0xFF) == ascii); }

std::optional<char16_t> firstWhere(std::u16string_view value, char ascii) {
  const auto found = std::find_if(value.begin(), value.end(), [&](char16_t unit) { return readsAs(unit, ascii); });
  return found == value.end() ? std::nullopt : std::optional<char16_t>(*found);
}

std::u16string braced(std::u16string_view value) { return u'{' + std::u16string(value) + u'}'; }

// The manager ends a braced value at the first "}" that no second "}" follows and reads "}}" as "}"; so do
// Microsoft's drivers.
std::u16string bracedWithDoubling(std::u16string_view value) {
  std::u16string text = u"{";
  for (const char16_t unit : value) {
    text += unit;
    if (unit == u'}') text += u'}';
  }
  return text + u'}';
}

}  // namespace

std::variant<std::u16string, char16_t> writtenValue(std::u16string_view value, ValueReader reader) {
  // Each parser stops at a NUL where it stands, the manager's copy and the driver's at different places.
  if (value.find(u'\0') != value.npos) return u'\0';
  const auto closing = firstWhere(value, '}');
  switch (reader) {
    case ValueReader::Microsoft:
      if (closing && *closing != u'}') return *closing;
      return bracedWithDoubling(value);
    case ValueReader::FreeTds:
      if (!closing) return braced(value);
      // FreeTDS 1.3 ends a braced value at the first "}" that a ";" follows and keeps "}}" as two, so a "}" inside
      // braces is read differently by the two. Bare, a value runs to the first ";" for both, and a "}" in it is
      // nothing special to either, unless the value begins with "{".
      if (!firstWhere(value, ';') && !readsAs(value.front(), '{')) return std::u16string(value);
      return *closing;
    case ValueReader::AnyDriver:
      if (closing) return *closing;
      return braced(value);
    case ValueReader::DsnName:
      // The manager looks the name up by its narrowed copy, the driver by the real one.
      if (const auto wide = std::find_if(value.begin(), value.end(), [](char16_t unit) { return unit > 0x7F; });
          wide != value.end())
        return *wide;
      if (closing) return *closing;
      return braced(value);
  }
  return u'\0';
}

}  // namespace dataaccess
