#include "windows/dpi.h"

namespace win32 {

namespace {

// Looked up when first needed: Windows before 10 has neither function, and the tool runs there with the system's DPI.
template <typename Function>
Function user32Function(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int windowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow) {
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

SIZE windowSizeForClient(SIZE client, DWORD style, DWORD exStyle, int dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = user32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT box{0, 0, client.cx, client.cy};
  if (!adjustForDpi || !adjustForDpi(&box, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&box, style, FALSE, exStyle);
  return {box.right - box.left, box.bottom - box.top};
}

}  // namespace win32
