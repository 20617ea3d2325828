#include "dataaccess/init_string.h"

#include "text/strings.h"
#include "text/wipe.h"

#include <algorithm>

namespace dataaccess {
namespace {

bool isBlank(char16_t c) { return text::isSpace(c); }

bool endsWithQuote(std::u16string_view value) {
  return !value.empty() && (value.back() == u'"' || value.back() == u'\'');
}

// Reads one quoted value starting at text[pos] (the opening quote); a doubled quote stands for one.
std::optional<std::u16string> readQuoted(std::u16string_view text, size_t& pos) {
  const char16_t quote = text[pos++];
  // Room for the rest of the text at once: a value that grew would leave its shorter copies behind.
  std::u16string value;
  value.reserve(text.size() - pos);
  while (pos < text.size()) {
    const char16_t c = text[pos++];
    if (c != quote) {
      value += c;
    } else if (pos < text.size() && text[pos] == quote) {
      value += quote;
      ++pos;
    } else {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<InitProperties> parseInitString(std::u16string_view text) {
  InitProperties result;
  size_t pos = 0;
  const size_t n = text.size();
  while (true) {
    while (pos < n && (isBlank(text[pos]) || text[pos] == u';')) ++pos;
    if (pos >= n) break;

    std::u16string key;
    while (true) {
      if (pos >= n) return std::nullopt;  // a key without "="
      const char16_t c = text[pos];
      if (c == u'=') {
        if (pos + 1 < n && text[pos + 1] == u'=') {
          key += u'=';
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      if (c == u';') return std::nullopt;
      key += c;
      ++pos;
    }
    key = text::trimmed(key);
    if (key.empty()) return std::nullopt;

    while (pos < n && isBlank(text[pos]) && text[pos] != u';') ++pos;
    std::u16string value;
    if (pos < n && (text[pos] == u'"' || text[pos] == u'\'')) {
      auto quoted = readQuoted(text, pos);
      if (!quoted) return std::nullopt;
      value = std::move(*quoted);
      text::wipe(*quoted);
      while (pos < n && isBlank(text[pos])) ++pos;
      if (pos < n && text[pos] != u';') return std::nullopt;
    } else {
      const size_t end = std::min(text.find(u';', pos), n);
      value = text::trimmed(text.substr(pos, end - pos));
      pos = end;
      if (endsWithQuote(value)) return std::nullopt;
    }
    result.push_back({std::move(key), std::move(value)});
    // A short value is copied, not moved: it may be a password.
    text::wipe(value);
  }
  return result;
}

std::optional<std::u16string> findProperty(const InitProperties& properties, std::u16string_view key) {
  for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
    if (text::equalsIgnoringCase(it->key, key)) return it->value;
  }
  return std::nullopt;
}

namespace {

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::u16string quoteValue(const std::u16string& value) {
  bool bare = !value.empty();
  for (const char16_t c : value) {
    if (c == u'"' || c == u'\'' || c == u'=' || c == u';' || text::isSpace(c) || isControl(c)) {
      bare = false;
      break;
    }
  }
  if (bare) return value;
  const bool doubleQuotes = value.find(u'"') != std::u16string::npos;
  if (doubleQuotes && value.find(u'\'') == std::u16string::npos) return u'\'' + value + u'\'';
  return u'"' + text::replaceAll(value, u"\"", u"\"\"") + u'"';
}

}  // namespace

void wipe(InitProperties& properties) {
  for (InitProperty& property : properties) text::wipe(property.value);
  properties.clear();
}

std::u16string composeInitString(const InitProperties& properties) {
  std::vector<std::u16string> pairs;
  for (const auto& p : properties) pairs.push_back(text::replaceAll(p.key, u"=", u"==") + u'=' + quoteValue(p.value));
  return text::join(pairs, u";");
}

}  // namespace dataaccess
