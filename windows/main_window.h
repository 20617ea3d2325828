#pragma once
// The tool's one window, TMSSQL: its controls with the places, texts and fonts of the window's design, and which
// handler each clickable control runs. The handlers read the controls, call the actions and show what they return;
// an error that leaves a handler is shown in the error box with the core's words for it, and the window goes on.

#include "windows/actions.h"
#include "windows/picture.h"
#include "windows/services.h"
#include "windows/window_font.h"
#include "window_design/window_design.h"

#include <windows.h>

#include <string_view>
#include <vector>

class TMSSQL {
 public:
  // Made hidden; ShowWindow shows it.
  TMSSQL(win32::Actions& actions, win32::Services services, HINSTANCE module);
  ~TMSSQL();
  TMSSQL(const TMSSQL&) = delete;
  TMSSQL& operator=(const TMSSQL&) = delete;

  HWND handle() const { return window_; }
  // The control of that name in the window's design.
  HWND control(std::u16string_view name) const;
  // The DPI the layout is scaled to.
  int dpi() const { return dpi_; }

  HWND btn1;
  HWND 连接数据库;
  HWND chklst1;
  HWND 删除数据库日志;
  HWND pnl1;
  HWND Button1;
  HWND rb1;
  HWND rb2;
  HWND edt1;
  HWND lbl1;
  HWND rb3;
  HWND lbl5;
  HWND Panel1;
  HWND img1;
  HWND Label2;
  HWND Label1;
  HWND Label3;
  HWND img2;
  HWND lbl2;

  void btn1Click(HWND Sender);
  void 连接数据库Click(HWND Sender);
  void 删除数据库日志Click(HWND Sender);
  void Button1Click(HWND Sender);
  void edt1Click(HWND Sender);
  void Label2Click(HWND Sender);

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR self);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void createControls();
  void layOut();
  void keepLaterSiblingsOnTop();
  void keepCheckedRadioTabStop();
  HFONT fontFor(const window_design::Control& design);
  void runHandler(void (TMSSQL::*handler)(HWND), HWND sender);
  LRESULT colourStatic(HDC target, HWND control);
  void drawStackedLines(const DRAWITEMSTRUCT& item);
  const window_design::Control* designOf(HWND control) const;

  struct SizedFont {
    int pixels;
    bool underlined;
    win32::Font font;
  };

  win32::Actions& actions_;
  win32::Services services_;
  HINSTANCE module_;
  int dpi_ = 96;
  std::vector<SizedFont> fonts_;
  win32::Bitmap logo_;
  win32::Bitmap qrCode_;
  HWND window_ = nullptr;
  std::vector<HWND> controls_;  // in the design's order
  HWND focus_ = nullptr;        // the control that has the focus while the window is active
};
