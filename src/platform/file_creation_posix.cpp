#include "platform/file_creation.h"

#include "text/unicode.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// A text of the C library, in the encoding of the locale the program set from the environment.
std::u16string localeText(const char* bytes) {
  std::mbstate_t state{};
  const size_t length = std::mbsrtowcs(nullptr, &bytes, 0, &state);
  if (length == size_t(-1)) return text::fromUtf8(bytes);
  std::wstring wide(length, L'\0');
  std::mbsrtowcs(wide.data(), &bytes, length, &state);
  std::u16string out;
  for (const wchar_t c : wide) {
    // wchar_t holds a whole code point here.
    const auto point = char32_t(c);
    if (point < 0x10000) {
      out += char16_t(point);
    } else {
      out += char16_t(0xD800 + ((point - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace

std::optional<std::u16string> createEmptyFile(const std::u16string& path) {
  // The user is owed the system's description, in the system's language (the locale the program set from the
  // environment), not a library's own English words.
  const int fd = ::open(text::toUtf8(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return localeText(std::strerror(errno));
  ::close(fd);
  return std::nullopt;
}

}  // namespace platform
