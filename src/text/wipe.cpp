#include "text/wipe.h"

namespace text {

void wipeMemory(void* data, std::size_t size) {
  volatile unsigned char* byte = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) byte[i] = 0;
}

namespace {

template <typename Text>
void wipeText(Text& text) {
  // Growing to the capacity moves nothing: the characters past the size are those of an earlier, longer value.
  text.resize(text.capacity());
  wipeMemory(text.data(), text.size() * sizeof(typename Text::value_type));
  text.clear();
}

}  // namespace

void wipe(std::string& text) { wipeText(text); }
void wipe(std::u16string& text) { wipeText(text); }

void wipe(std::vector<std::u16string>& texts) {
  for (std::u16string& text : texts) wipeText(text);
  texts.clear();
}

}  // namespace text
