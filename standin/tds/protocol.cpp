#include "tds/protocol.h"

namespace standin::tds {

Version negotiateVersion(uint32_t requested) {
  for (const Version known : {Tds71, Tds72, Tds73A, Tds73B, Tds74})
    if (known.value == requested) return known;
  switch (requested >> 24) {
    case 0x72: return Tds72;
    case 0x73: return Tds73B;
    case 0x71: return Tds71;
  }
  // 7.0 and the old-style codes (0x07…) get the oldest format this server speaks; anything later, the newest.
  return (requested >> 24) > 0x74 ? Tds74 : Tds71;
}

}  // namespace standin::tds
