#include "windows/error.h"

#include "windows/text.h"

namespace win32 {

namespace {

std::u16string systemDescription(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string description =
      length ? utf16(std::wstring_view(buffer, length)) : u"error " + text::fromUtf8(std::to_string(code));
  LocalFree(buffer);
  while (!description.empty() && (description.back() == u' ' || description.back() == u'\r' ||
                                  description.back() == u'\n' || description.back() == u'.'))
    description.pop_back();
  return description;
}

}  // namespace

void throwSystemError(const char* what, DWORD code) {
  throw WindowError(text::fromUtf8(what) + u": " + systemDescription(code));
}

void checkResult(HRESULT result, const char* what) {
  if (FAILED(result)) throwSystemError(what, static_cast<DWORD>(result));
}

}  // namespace win32
