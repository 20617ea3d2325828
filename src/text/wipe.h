#pragma once
// Overwriting a password where the tool held it, once it is no longer needed, so that a core file or a read of the
// process's memory does not find it in memory that was freed. Stores made through a volatile pointer: the compiler
// may not leave them out although nothing reads the memory again before it is freed.

#include <cstddef>
#include <string>
#include <vector>

namespace text {

void wipeMemory(void* data, std::size_t size);

// Overwrites every character the text's storage holds (its capacity, not only its size) and leaves it empty.
void wipe(std::string& text);
void wipe(std::u16string& text);
// Each text of the list, and the list left empty.
void wipe(std::vector<std::u16string>& texts);

// Wipes what it is given when the scope ends, however it ends (wipe found for its type as for the two above).
template <typename Secret>
class WipeOnExit {
 public:
  explicit WipeOnExit(Secret& secret) : secret_(secret) {}
  ~WipeOnExit() { wipe(secret_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  Secret& secret_;
};

}  // namespace text
