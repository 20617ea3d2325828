#include "windows/title.h"

#include "windows/text.h"

#include <windows.h>

namespace win32 {

std::u16string applicationTitle(std::u16string_view executablePath) {
  const size_t folderEnd = executablePath.find_last_of(u"\\/");
  std::u16string_view name =
      folderEnd == std::u16string_view::npos ? executablePath : executablePath.substr(folderEnd + 1);
  name = name.substr(0, name.find(u'.'));
  std::wstring title = wide(name);
  if (title.size() > 1) CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
  return utf16(title);
}

std::u16string applicationTitle() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return applicationTitle(utf16(path));
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace win32
