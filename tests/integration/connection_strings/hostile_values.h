#pragma once
// Values that try to end the one they sit in and start keywords of their own, in each reading of a connection
// string: unixODBC's driver manager ends a braced value at a "}" that no second "}" follows and reads each UTF-16
// unit by its low byte ("Ž" U+017D as "}", "Ļ" U+013B as ";"); FreeTDS ends it at a "}" that a ";" follows. What
// they would start: another driver library, a DSN or file DSN naming one, a file the manager writes, attributes
// the manager sets on the driver.

#include <string>
#include <vector>

namespace testsupport {

struct HostileValue {
  const char* name;
  // UTF-8; "@CANARY@" stands for the canary driver's path, "@DIR@" for a folder of the test's.
  std::string text;
};

inline std::vector<HostileValue> hostileValues() {
  return {
      {"braceThenDriverPath", "x}DRIVER={@CANARY@}x"},
      {"braceSemicolonDriver", "x};DRIVER={Canary};"},
      {"doubledBraceDriver", "x}}DRIVER={Canary}"},
      {"openingBrace", "x{DRIVER={Canary}"},
      {"bracedAtTheStart", "{x}};DRIVER={Canary};"},
      {"semicolonDriver", "x;DRIVER={Canary};"},
      {"equalsSigns", "x=y;DRIVER=Canary;=;"},
      {"dsn", "x};DSN={Evil};"},
      {"fileDsn", "x};FILEDSN={@DIR@/canary.dsn};"},
      {"saveFile", "x};SAVEFILE={@DIR@/saved.dsn};"},
      {"managerAttribute", "x};DMConnAttr={SQL_ATTR_CONNECTION_TIMEOUT=7};"},
      {"nul", std::string("x\0;DRIVER={Canary};", 19)},
      {"lineBreak", "x\n};DRIVER={Canary};\n"},
      {"wideBraceAndSemicolon", "x\u017d\u013bDRIVER=@CANARY@\u013b"},
      {"wideBraceThenSemicolon", "x\u017d;DRIVER={Canary};"},
      {"surrogateBrace", "x\U0001F47D;DRIVER={Canary};"},
  };
}

}  // namespace testsupport
