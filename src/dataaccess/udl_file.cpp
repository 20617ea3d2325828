#include "dataaccess/udl_file.h"

#include "text/strings.h"
#include "text/unicode.h"
#include "text/wipe.h"

#include <optional>
#include <vector>

namespace dataaccess {
namespace {

constexpr std::u16string_view Header = u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n";

std::optional<std::u16string> decode(std::string_view bytes) {
  const bool utf16Mark = bytes.starts_with("\xFF\xFE");
  // A UTF-16LE file whose mark was lost still starts with "[" followed by a zero byte.
  const bool utf16Bare = bytes.size() >= 2 && bytes[0] == '[' && bytes[1] == '\0';
  if (utf16Mark || utf16Bare) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t at = utf16Mark ? 2 : 0; at < bytes.size(); at += 2)
      text += char16_t(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    return text;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return text::decodeUtf8(bytes);
}

}  // namespace

UdlContent readUdl(std::string_view bytes) {
  using Kind = UdlContent::Kind;
  if (bytes.empty()) return {Kind::Empty, {}};
  auto content = decode(bytes);
  if (!content) return {Kind::NotDataLink, {}};
  // The file may save a password: the copies of its text made on the way to the init string go with it.
  const text::WipeOnExit wipeContent(*content);
  std::vector<std::u16string> lines = text::split(*content, u"\n");
  const text::WipeOnExit wipeLines(lines);
  size_t index = 0;
  while (index < lines.size() && text::trimmed(lines[index]).empty()) ++index;
  if (index == lines.size()) return {Kind::Empty, {}};
  if (!text::equalsIgnoringCase(text::trimmed(lines[index]), u"[oledb]")) return {Kind::NotDataLink, {}};

  std::vector<std::u16string> properties;
  const text::WipeOnExit wipeProperties(properties);
  for (++index; index < lines.size(); ++index) {
    std::u16string line = text::trimmed(lines[index]);
    if (!line.empty() && line.front() != u';') properties.push_back(std::move(line));
  }
  if (properties.empty()) return {Kind::Empty, {}};
  return {Kind::InitString, text::join(properties, u";")};
}

std::string writeUdl(std::u16string_view initString) {
  std::string bytes("\xFF\xFE", 2);
  bytes.reserve(2 + 2 * (Header.size() + initString.size()));
  for (const std::u16string_view part : {Header, initString}) {
    for (const char16_t unit : part) {
      bytes += char(unit & 0xFF);
      bytes += char(unit >> 8);
    }
  }
  return bytes;
}

}  // namespace dataaccess
