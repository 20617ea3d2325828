#include "dataaccess/error_text.h"

#include "dataaccess/password_mask.h"
#include "text/unicode.h"

#include <system_error>

namespace dataaccess {

std::u16string cleanErrorText(std::u16string_view diagnostic) {
  std::u16string text = withoutDriverPrefixes(diagnostic);
  while (!text.empty()) {
    const char16_t c = text.back();
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'.') break;
    text.pop_back();
  }
  return text;
}

std::u16string withoutDriverPrefixes(std::u16string_view diagnostic) {
  size_t start = 0;
  while (start < diagnostic.size() && diagnostic[start] == u'[') {
    const size_t close = diagnostic.find(u']', start);
    if (close == std::u16string_view::npos) break;
    start = close + 1;
  }
  return withoutPasswords(diagnostic.substr(start));
}

std::u16string systemReason(int error) { return text::fromUtf8(std::generic_category().message(error)); }

}  // namespace dataaccess
