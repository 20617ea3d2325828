#include "platform/name_order.h"

#include <unicode/ucol.h>

#include <memory>

namespace platform {
namespace {

struct CollatorClose {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The root locale's collation at secondary strength: accents count, case does not. One a thread, since a collator
// is not to be shared between threads that compare at once.
UCollator* collator() {
  thread_local const std::unique_ptr<UCollator, CollatorClose> own = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorClose> made(ucol_open("", &status));
    if (made) ucol_setStrength(made.get(), UCOL_SECONDARY);
    return made;
  }();
  return own.get();
}

}  // namespace

int compareNames(std::u16string_view a, std::u16string_view b) {
  UCollator* c = collator();
  // ICU's root data is built into the library; without it, the units' order keeps the names apart.
  if (!c) return a.compare(b);
  return ucol_strcoll(c, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
}

}  // namespace platform
