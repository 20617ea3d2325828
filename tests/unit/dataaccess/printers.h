#pragma once
// Readable failure output for the Qt and data-access values the tests compare.

#include "dataaccess/odbc_translation.h"
#include "dataaccess/udl_file.h"

#include "print_qstring.h"

#include <ostream>

namespace dataaccess {
inline void PrintTo(const OdbcConnectTarget& t, std::ostream* os) {
  *os << t.connectionString.toStdString() << " (login time-out " << t.loginTimeoutSeconds << ", server "
      << t.server.toStdString() << ")";
}
inline void PrintTo(const FreeTdsEncryption& e, std::ostream* os) {
  *os << "host " << e.address.host.toStdString() << " port " << e.address.port.toStdString() << " instance "
      << e.address.instance.toStdString() << (e.checkCertificate ? ", certificate checked" : ", any certificate");
}
inline void PrintTo(const UdlContent& c, std::ostream* os) {
  *os << "kind " << int(c.kind) << " \"" << c.initString.toStdString() << '"';
}
inline void PrintTo(const InitProperty& p, std::ostream* os) {
  *os << p.key.toStdString() << " = \"" << p.value.toStdString() << '"';
}
inline void PrintTo(const TranslationFailure& f, std::ostream* os) {
  *os << "failure " << int(f.kind) << ' ' << f.detail.toStdString() << ' ' << f.value.toStdString() << ' '
      << f.accepted.join(u',').toStdString();
}
}  // namespace dataaccess
