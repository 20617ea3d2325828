#include "dataaccess/password_mask.h"

#include "text/strings.h"

namespace dataaccess {
namespace {

constexpr std::u16string_view Mask = u"***";

// Where the next password keyword's value begins at or after from, or npos.
size_t nextPasswordValue(std::u16string_view text, size_t from) {
  for (size_t at = from; at < text.size(); ++at) {
    for (const std::u16string_view keyword : {u"pwd=", u"password="}) {
      if (text::startsWithIgnoringCase(text.substr(at), keyword)) return at + keyword.size();
    }
  }
  return text.npos;
}

}  // namespace

std::u16string withoutPasswords(std::u16string_view text) {
  std::u16string result;
  size_t copied = 0;
  for (size_t value = nextPasswordValue(text, 0); value != text.npos; value = nextPasswordValue(text, copied)) {
    size_t end = text.size();
    if (value < text.size() && text[value] == u'{') {
      const size_t lastBrace = text.rfind(u'}');
      if (lastBrace != text.npos && lastBrace > value) end = lastBrace + 1;
    } else if (const size_t semicolon = text.find(u';', value); semicolon != text.npos) {
      end = semicolon;
    }
    result += text.substr(copied, value - copied);
    result += Mask;
    copied = end;
  }
  result += text.substr(copied);
  return result;
}

}  // namespace dataaccess
