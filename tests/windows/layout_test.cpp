#include "window_fixture.h"

#include "windows/text.h"

#include <commctrl.h>

#include <string>

namespace {

using window_design::Control;
using window_design::Kind;

std::wstring className(HWND control) {
  wchar_t name[64];
  return std::wstring(name, static_cast<size_t>(GetClassNameW(control, name, 64)));
}

RECT boxInParent(HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

LOGFONTW fontOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
  return font;
}

// The face the system draws the control's font with, and that font's line height.
std::pair<std::wstring, LONG> resolvedFont(HWND control) {
  HDC target = GetDC(control);
  HGDIOBJ previous = SelectObject(target, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  wchar_t face[LF_FACESIZE];
  GetTextFaceW(target, LF_FACESIZE, face);
  TEXTMETRICW metrics;
  GetTextMetricsW(target, &metrics);
  SelectObject(target, previous);
  ReleaseDC(control, target);
  return {face, metrics.tmHeight};
}

// The box DrawText needs for the text in the control's font.
SIZE drawnTextSize(HWND control, std::u16string_view text) {
  HDC target = GetDC(control);
  HGDIOBJ previous = SelectObject(target, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::wstring shownText = win32::wide(text);
  RECT box{0, 0, 0, 0};
  DrawTextW(target, shownText.c_str(), static_cast<int>(shownText.size()), &box, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(target, previous);
  ReleaseDC(control, target);
  return {box.right, box.bottom};
}

const wchar_t* expectedClass(Kind kind) {
  switch (kind) {
    case Kind::Label:
      return L"Static";
    case Kind::Button:
    case Kind::RadioButton:
      return L"Button";
    case Kind::CheckList:
      return L"SysListView32";
    case Kind::Panel:
      return L"TPanel";
    case Kind::Edit:
      return L"Edit";
    case Kind::Picture:
      return L"TImage";
  }
  return L"";
}

TEST_F(WindowTest, EveryControlHasItsKindParentPlaceTextAndFont) {
  ASSERT_EQ(window->dpi(), 96) << "the test display's DPI";
  for (const Control& design : window_design::Controls) {
    SCOPED_TRACE(shown(design.name));
    HWND c = control(design.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(className(c), expectedClass(design.kind));
    const HWND parent = design.parent == window_design::WindowName ? window->handle() : control(design.parent);
    EXPECT_EQ(GetParent(c), parent);
    const RECT box = boxInParent(c);
    EXPECT_EQ(box.left, design.left);
    EXPECT_EQ(box.top, design.top);
    if (design.kind != Kind::Label) {
      EXPECT_EQ(box.right - box.left, design.width);
      EXPECT_EQ(box.bottom - box.top, design.height);
    }
    if (design.kind != Kind::Picture && design.kind != Kind::Panel && design.name != u"lbl2") {
      EXPECT_EQ(controlText(c), design.caption);
    }

    if (design.kind == Kind::Panel || design.kind == Kind::Picture) continue;  // they show no text
    const LOGFONTW font = fontOf(c);
    EXPECT_STREQ(font.lfFaceName, L"楷体");
    EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfHeight, -design.fontPixels);
    EXPECT_EQ(font.lfUnderline != 0, design.underlined);
    // Wine knows "楷体" by no name; its one font of GB2312 is AR PL UKai, which draws Chinese in every control.
    EXPECT_EQ(resolvedFont(c).first, L"AR PL UKai CN");
  }
}

// A label is as large as its text: every line whole, and it leaves room for what lies below or beside it.
TEST_F(WindowTest, LabelsShowTheirWholeTextBesideTheirNeighbours) {
  for (const Control& design : window_design::Controls) {
    if (design.kind != Kind::Label || design.name == u"lbl2") continue;
    SCOPED_TRACE(shown(design.name));
    HWND label = control(design.name);
    const RECT box = boxInParent(label);
    const SIZE needed = drawnTextSize(label, design.caption);
    EXPECT_GE(box.right - box.left, needed.cx);
    EXPECT_GE(box.bottom - box.top, needed.cy);
    RECT parent;
    GetClientRect(GetParent(label), &parent);
    EXPECT_LE(box.right, parent.right);
    EXPECT_LE(box.bottom, parent.bottom);
    EXPECT_EQ(GetWindowLongPtrW(label, GWL_STYLE) & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
  }
  const LONG lineHeight = resolvedFont(window->lbl5).second;
  EXPECT_EQ(boxInParent(window->lbl5).bottom - boxInParent(window->lbl5).top, 9 * lineHeight) << "nine lines";
  EXPECT_LE(boxInParent(window->lbl5).bottom, boxInParent(window->Label3).top);
  EXPECT_LE(boxInParent(window->Label3).bottom, boxInParent(window->Panel1).top);
  EXPECT_LT(boxInParent(window->lbl1).right, boxInParent(window->edt1).left);
  EXPECT_LT(boxInParent(window->Label1).right, boxInParent(window->Label2).left);
}

// The QR code's caption stands one character under the other, the lines as far apart as the characters are high.
TEST_F(WindowTest, QrCaptionStacksItsFiveCharactersOneCharacterHeightApart) {
  const RECT box = boxInParent(window->lbl2);
  EXPECT_EQ(box.bottom - box.top, 5 * 20);
  EXPECT_LE(box.right - box.left, 21);
  EXPECT_EQ(GetWindowLongPtrW(window->lbl2, GWL_STYLE) & SS_TYPEMASK, SS_OWNERDRAW);
}

TEST_F(WindowTest, WindowIsFixedAtItsDesignPlaceAndLooks) {
  EXPECT_EQ(className(window->handle()), L"TMSSQL");
  EXPECT_EQ(controlText(window->handle()), u"QuorvelV9.12");
  RECT client;
  GetClientRect(window->handle(), &client);
  EXPECT_EQ(client.right, 643);
  EXPECT_EQ(client.bottom, 430);
  RECT outer;
  GetWindowRect(window->handle(), &outer);
  EXPECT_EQ(outer.left, 536);
  EXPECT_EQ(outer.top, 219);
  const LONG_PTR style = GetWindowLongPtrW(window->handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "no resizing by the border";
  EXPECT_FALSE(GetWindowLongPtrW(window->handle(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
  EXPECT_NE(GetClassLongPtrW(window->handle(), GCLP_HICON), 0) << "the application's icon, MAINICON";
  EXPECT_NE(GetClassLongPtrW(window->handle(), GCLP_HICONSM), 0);
}

// The background is the system colour of an active title bar's right end; the test's Wine has Windows' default.
TEST_F(WindowTest, WindowAndPanelsShowTheTitleBarGradientColour) {
  EXPECT_EQ(GetSysColor(COLOR_GRADIENTACTIVECAPTION), RGB(0xB9, 0xD1, 0xEA));
  HDC screen = GetDC(nullptr);
  const auto pixel = [&](HWND in, int x, int y) {
    POINT at{x, y};
    ClientToScreen(in, &at);
    return GetPixel(screen, at.x, at.y);
  };
  EXPECT_EQ(pixel(window->handle(), 300, 190), RGB(0xB9, 0xD1, 0xEA));
  EXPECT_EQ(pixel(window->pnl1, 10, 10), RGB(0xB9, 0xD1, 0xEA)) << "inside pnl1";
  EXPECT_EQ(pixel(window->Panel1, 150, 100), RGB(0xB9, 0xD1, 0xEA)) << "inside Panel1";
  // The raised bevel: light above and left, dark below and right.
  EXPECT_EQ(pixel(window->pnl1, 60, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(pixel(window->pnl1, 60, 138), GetSysColor(COLOR_BTNSHADOW));
  ReleaseDC(nullptr, screen);
}

TEST_F(WindowTest, ButtonOneLiesOverThePanelBelowIt) {
  // Created after pnl1, it lies on the panel's top strip, and the tab order still goes through the panel first.
  const auto at = [&](int x, int y) {
    POINT point{x, y};
    ClientToScreen(window->handle(), &point);
    return WindowFromPoint(point);
  };
  EXPECT_EQ(at(30, 300), window->Button1);
  EXPECT_EQ(at(134, 314), window->Button1);
  EXPECT_EQ(at(10, 300), window->pnl1);
  EXPECT_EQ(at(30, 320), window->pnl1);
}

// The pictures' boxes are the design's; the logo is drawn at its own size, the QR code at the largest square that
// fits its box; what lies outside them shows the panel.
TEST_F(WindowTest, PicturesTakeTheirOwnSizeOrTheLargestThatFits) {
  RECT drawn;
  ASSERT_NE(GetWindowRgnBox(window->img1, &drawn), ERROR);
  EXPECT_EQ(drawn.right - drawn.left, 255);
  EXPECT_EQ(drawn.bottom - drawn.top, 109);
  ASSERT_NE(GetWindowRgnBox(window->img2, &drawn), ERROR);
  EXPECT_EQ(drawn.right - drawn.left, 121);
  EXPECT_EQ(drawn.bottom - drawn.top, 121);
}

TEST_F(WindowTest, StartsWithItsInitialState) {
  const auto checked = [](HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; };
  EXPECT_TRUE(checked(window->rb1));
  EXPECT_FALSE(checked(window->rb2));
  EXPECT_FALSE(checked(window->rb3));
  for (HWND button : {window->rb1, window->rb2, window->rb3})
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
  EXPECT_EQ(ListView_GetItemCount(window->chklst1), 0);
  EXPECT_TRUE(GetWindowLongPtrW(window->chklst1, GWL_STYLE) & LVS_SINGLESEL);
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(window->chklst1) & LVS_EX_CHECKBOXES);
  EXPECT_EQ(focusName(), u"btn1");
  EXPECT_EQ(SendMessageW(window->edt1, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE) << "the field has no limit of its own";
}

// Moved to a monitor of 144 DPI, the window lays itself out again at one and a half times the design.
TEST_F(WindowTest, LayoutFollowsTheMonitorsDpi) {
  RECT suggested;
  GetWindowRect(window->handle(), &suggested);
  SendMessageW(window->handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT client;
  GetClientRect(window->handle(), &client);
  EXPECT_EQ(client.right, 965);
  EXPECT_EQ(client.bottom, 645);
  const RECT btn1 = boxInParent(window->btn1);
  EXPECT_EQ(btn1.right, 230);
  EXPECT_EQ(btn1.bottom, 38);
  const RECT button1 = boxInParent(window->Button1);
  EXPECT_EQ(button1.left, 33);
  EXPECT_EQ(button1.top, 435);
  EXPECT_EQ(button1.right, 203);
  EXPECT_EQ(button1.bottom, 473);
  EXPECT_EQ(boxInParent(window->rb3).top, 54);
  EXPECT_EQ(fontOf(window->btn1).lfHeight, -24);
  EXPECT_EQ(fontOf(window->Label2).lfHeight, -29);
  RECT qr;
  GetWindowRgnBox(window->img2, &qr);
  EXPECT_EQ(qr.right - qr.left, 182) << "the QR code fits 182 x 191";
  const auto [face, lineHeight] = resolvedFont(window->lbl5);
  EXPECT_EQ(boxInParent(window->lbl5).bottom - boxInParent(window->lbl5).top, 9 * lineHeight);

  SendMessageW(window->handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  GetClientRect(window->handle(), &client);
  EXPECT_EQ(client.right, 643);
  EXPECT_EQ(boxInParent(window->Button1).top, 290);
}

}  // namespace
