#pragma once
// The controls of the window's design as Win32 makes them: the system's own buttons, radio buttons, edit box,
// labels and list view, and two small classes of ours, the panel and the picture box.

#include "windows/picture.h"
#include "window_design/window_design.h"

#include <windows.h>

namespace win32 {

inline constexpr wchar_t PanelClass[] = L"TPanel";
inline constexpr wchar_t PictureClass[] = L"TImage";

// Registers the panel and picture box classes of this module; once per process is enough, again does no harm.
void registerControlClasses(HINSTANCE module);

// The control of the design's kind, empty and at no place yet, with extra styles besides its kind's own.
// WindowError when the system refuses it.
HWND createControl(const window_design::Control& design, HWND parent, int id, DWORD extraStyle, HINSTANCE module);

// The picture a picture box shows at its top left, or none; the box does not own it.
void setPicture(HWND box, const Bitmap* picture);

}  // namespace win32
