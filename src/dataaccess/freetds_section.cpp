#include "dataaccess/freetds_section.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <algorithm>

namespace dataaccess {
namespace {

// The longest value that keeps every entry's line, with its key and line break, within the reader's 255 bytes.
constexpr size_t LongestValue = 200;

bool fitsAsValue(std::u16string_view value) {
  return !value.empty() && value.size() <= LongestValue && std::all_of(value.begin(), value.end(), [](char16_t c) {
           return c > u' ' && c < 0x7f && c != u';' && c != u'#';
         });
}

bool isPort(std::u16string_view port) {
  const auto number = text::toInt(port);
  return number && *number >= 1 && *number <= 65535 &&
         std::all_of(port.begin(), port.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

bool fitsFreeTdsSection(const ServerAddress& address) {
  return fitsAsValue(address.host) && (address.instance.empty() || fitsAsValue(address.instance)) &&
         (address.port.empty() || isPort(address.port));
}

std::string freeTdsSection(std::u16string_view name, const ServerAddress& address) {
  std::string text = '[' + text::toLatin1(name) + "]\n";
  const auto entry = [&](const char* key, std::u16string_view value) {
    text += '\t' + std::string(key) + " = " + text::toLatin1(value) + '\n';
  };
  entry("host", address.host);
  if (!address.port.empty()) entry("port", address.port);
  if (!address.instance.empty()) entry("instance", address.instance);
  entry("tds version", FreeTdsVersion);
  entry("encryption", u"require");
  entry("ca file", u"system");
  entry("check certificate hostname", u"yes");
  return text;
}

}  // namespace dataaccess
