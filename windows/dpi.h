#pragma once
// The window's design values are pixels at 96 DPI; on the screen they are scaled to the DPI of the monitor the
// window is on.

#include <windows.h>

namespace win32 {

inline constexpr int DesignDpi = 96;

// A design value at dpi, rounded to the nearest pixel as MulDiv rounds.
constexpr int scaled(int value, int dpi) {
  const long long product = static_cast<long long>(value) * dpi;
  return static_cast<int>(product >= 0 ? (product + DesignDpi / 2) / DesignDpi : (product - DesignDpi / 2) / DesignDpi);
}

// The DPI of the monitor the window is on, where the system tells it per window (Windows 10), else the system's.
int windowDpi(HWND window);

// The outer size of a window whose client area has the given size, at dpi.
SIZE windowSizeForClient(SIZE client, DWORD style, DWORD exStyle, int dpi);

}  // namespace win32
