#pragma once
// Readable failure output for the data-access values the tests compare.

#include "dataaccess/odbc_translation.h"
#include "dataaccess/udl_file.h"
#include "text/strings.h"
#include "text/unicode.h"

#include <ostream>

namespace dataaccess {
inline void PrintTo(const OdbcConnectTarget& t, std::ostream* os) {
  *os << text::toUtf8(t.connectionString) << " (login time-out " << t.loginTimeoutSeconds << ", server "
      << text::toUtf8(t.server) << ")";
}
inline void PrintTo(const FreeTdsEncryption& e, std::ostream* os) {
  *os << "host " << text::toUtf8(e.address.host) << " port " << text::toUtf8(e.address.port) << " instance "
      << text::toUtf8(e.address.instance) << (e.checkCertificate ? ", certificate checked" : ", any certificate");
}
inline void PrintTo(const UdlContent& c, std::ostream* os) {
  *os << "kind " << int(c.kind) << " \"" << text::toUtf8(c.initString) << '"';
}
inline void PrintTo(const InitProperty& p, std::ostream* os) {
  *os << text::toUtf8(p.key) << " = \"" << text::toUtf8(p.value) << '"';
}
inline void PrintTo(const TranslationFailure& f, std::ostream* os) {
  *os << "failure " << int(f.kind) << ' ' << text::toUtf8(f.detail) << ' ' << text::toUtf8(f.value) << ' '
      << text::toUtf8(text::join(f.accepted, u","));
}
}  // namespace dataaccess
