#pragma once
// The freetds.conf section that one FreeTDS connection is made from when the server's certificate is to be
// checked: FreeTDS 1.3 takes "ca file" and "check certificate hostname" from such a section only, never from the
// connection string.

#include "dataaccess/odbc_translation.h"

#include <string>
#include <string_view>

namespace dataaccess {

// The TDS version every FreeTDS connection asks for: in "auto" a server that does not answer the first attempt
// holds the login far past its time-out.
inline constexpr std::u16string_view FreeTdsVersion = u"7.4";

// Whether FreeTDS's reader takes the address back exactly as written. It ends a value at ";" or "#", folds runs of
// blanks, reads a line in 255-byte pieces and a line break ends the entry, so a host or an instance holding any of
// these (or a byte its locale might take for a blank) would make the section say something else; the port must be
// a number.
bool fitsFreeTdsSection(const ServerAddress& address);

// "[name]" and the entries: host, port and instance as given, the TDS version, encryption required, the
// certificate checked against the system's trust store and the host name. The address must fit.
std::string freeTdsSection(std::u16string_view name, const ServerAddress& address);

}  // namespace dataaccess
