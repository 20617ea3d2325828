#include "windows/controls.h"

#include "windows/error.h"
#include "windows/text.h"

#include <commctrl.h>

namespace win32 {

namespace {

// The window's background, which the panels and picture boxes show where they draw nothing of their own: with
// visual styles a panel does not fill its inside.
HBRUSH rootBackground(HWND control) {
  return reinterpret_cast<HBRUSH>(GetClassLongPtrW(GetAncestor(control, GA_ROOT), GCLP_HBRBACKGROUND));
}

void paintPanel(HWND panel, HDC target) {
  RECT box;
  GetClientRect(panel, &box);
  FillRect(target, &box, rootBackground(panel));
  DrawEdge(target, &box, BDR_RAISEDINNER, BF_RECT);  // the raised bevel, one pixel wide
}

// A panel passes its children's notifications on to the window, where the handlers are.
LRESULT CALLBACK panelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      return SendMessageW(GetAncestor(panel, GA_ROOT), message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC target = BeginPaint(panel, &paint);
      paintPanel(panel, target);
      EndPaint(panel, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      paintPanel(panel, reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      return DefWindowProcW(panel, message, wParam, lParam);
  }
}

const Bitmap* pictureOf(HWND box) { return reinterpret_cast<const Bitmap*>(GetWindowLongPtrW(box, GWLP_USERDATA)); }

LRESULT CALLBACK pictureProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC target = BeginPaint(box, &paint);
      if (const Bitmap* picture = pictureOf(box)) {
        // Where the picture is transparent, the window's background shows.
        const RECT drawn{0, 0, picture->size.cx, picture->size.cy};
        FillRect(target, &drawn, rootBackground(box));
        drawBitmap(target, *picture);
      }
      EndPaint(box, &paint);
      return 0;
    }
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // a click on a picture reaches whatever lies beneath it
    default:
      return DefWindowProcW(box, message, wParam, lParam);
  }
}

void registerClass(HINSTANCE module, const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = name;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throwSystemError("RegisterClassExW");
}

struct KindStyle {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};

KindStyle kindStyle(window_design::Kind kind) {
  using window_design::Kind;
  switch (kind) {
    case Kind::Label:
      // No word wrap: a label is as wide as its longest line.
      return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
    case Kind::Button:
      return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case Kind::CheckList:
      return {WC_LISTVIEWW, LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
              WS_EX_CLIENTEDGE};
    case Kind::Panel:
      // Tab and the arrow keys reach into the panel's children.
      return {PanelClass, 0, WS_EX_CONTROLPARENT};
    case Kind::RadioButton:
      return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case Kind::Edit:
      return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case Kind::Picture:
      return {PictureClass, 0, 0};
  }
  return {};
}

}  // namespace

void registerControlClasses(HINSTANCE module) {
  registerClass(module, PanelClass, panelProcedure);
  registerClass(module, PictureClass, pictureProcedure);
}

HWND createControl(const window_design::Control& design, HWND parent, int id, DWORD extraStyle, HINSTANCE module) {
  const KindStyle kind = kindStyle(design.kind);
  HWND control = CreateWindowExW(kind.exStyle, kind.windowClass, wide(design.caption).c_str(),
                                 WS_CHILD | WS_VISIBLE | kind.style | extraStyle, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module, nullptr);
  if (!control) throwSystemError("CreateWindowExW");
  return control;
}

void setPicture(HWND box, const Bitmap* picture) {
  SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture));
  InvalidateRect(box, nullptr, FALSE);
}

}  // namespace win32
