#include "windows/shell_services.h"

#include "windows/text.h"

#include <shellapi.h>
#include <shlobj.h>

namespace win32 {

void SystemMessages::showMessage(const std::u16string& text) {
  MessageBoxW(owner_, wide(text).c_str(), wide(title_).c_str(), MB_OK);
}

void SystemMessages::showError(const std::u16string& text) {
  MessageBoxW(owner_, wide(text).c_str(), wide(title_).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<std::u16string> ShellFolderBrowser::chooseFolder(const std::u16string& caption) {
  const std::wstring title = wide(caption);
  BROWSEINFOW browse{};
  browse.hwndOwner = owner_;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (!chosen) return std::nullopt;
  // Room for the longest path Windows has, beyond MAX_PATH.
  std::wstring path(32768, L'\0');
  const bool isPath = SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
  CoTaskMemFree(chosen);
  if (!isPath) return std::nullopt;
  path.resize(wcslen(path.c_str()));
  return utf16(path);
}

void ShellWebBrowser::openUrl(const std::u16string& address) {
  // The shell's default action with no owner window: what it may show of a failure is its own.
  ShellExecuteW(nullptr, nullptr, wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void shellOpen(HWND owner, const std::u16string& file) {
  ShellExecuteW(owner, L"open", wide(file).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace win32
