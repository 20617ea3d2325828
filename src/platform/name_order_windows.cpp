#include "platform/name_order.h"

#include <windows.h>

namespace platform {

// The system's own invariant sorting, which SQL Server's Windows collations are made from.
int compareNames(std::u16string_view a, std::u16string_view b) {
  const int result = CompareStringEx(LOCALE_NAME_INVARIANT, LINGUISTIC_IGNORECASE, reinterpret_cast<LPCWCH>(a.data()),
                                     int(a.size()), reinterpret_cast<LPCWCH>(b.data()), int(b.size()), nullptr,
                                     nullptr, 0);
  if (result == 0) return a.compare(b);
  return result - CSTR_EQUAL;
}

}  // namespace platform
