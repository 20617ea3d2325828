#include "tds/tls_errors.h"

#include <openssl/err.h>

namespace standin::tds {

std::string drainTlsErrors() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(code, line, sizeof line);
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text.empty() ? "none queued" : text;
}

}  // namespace standin::tds
