#include "windows/main_window.h"

#include "windows/check_list.h"
#include "windows/controls.h"
#include "windows/dpi.h"
#include "windows/error.h"
#include "windows/text.h"

#include "connection/error_display_text.h"
#include "maintenance/backup.h"

#include <commctrl.h>

#include <algorithm>

namespace {

using window_design::Control;
using window_design::Kind;

constexpr wchar_t WindowClassName[] = L"TMSSQL";
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int FirstControlId = 100;
// Posted by the edit box when a click into it has been handled there.
constexpr UINT EditClicked = WM_APP + 1;

constexpr std::u16string_view VendorWebsite = QUORVEL_VENDOR_WEBSITE;

// The folder field starts with the backup folder the tool offers everywhere, the command line's too.
static_assert(window_design::control(u"edt1").caption == maintenance::DefaultBackupFolder);

HBRUSH background() { return GetSysColorBrush(COLOR_GRADIENTACTIVECAPTION); }

void registerWindowClass(HINSTANCE module, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.hIcon = static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = background();
  windowClass.lpszClassName = WindowClassName;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    win32::throwSystemError("RegisterClassExW");
}

// The box of a control within its parent, at dpi.
RECT designBox(const Control& design, int dpi) {
  using win32::scaled;
  return {scaled(design.left, dpi), scaled(design.top, dpi), scaled(design.left + design.width, dpi),
          scaled(design.top + design.height, dpi)};
}

// The size of a label's text in its font: its longest line wide, and its lines high, each pitch pixels apart
// (the font's line height when pitch is 0). An underline that a font draws below its cell is room the text needs.
SIZE textSize(HWND label, HFONT font, std::u16string_view text, int pitch) {
  HDC target = GetDC(label);
  HGDIOBJ previous = SelectObject(target, font);
  TEXTMETRICW metrics;
  GetTextMetricsW(target, &metrics);
  LONG lastLine = pitch ? pitch : metrics.tmHeight;
  OUTLINETEXTMETRICW outline{};
  outline.otmSize = sizeof(outline);
  if (metrics.tmUnderlined && GetOutlineTextMetricsW(target, sizeof(outline), &outline))
    lastLine = std::max(lastLine, metrics.tmAscent - outline.otmsUnderscorePosition + LONG(outline.otmsUnderscoreSize));
  SIZE size{0, 0};
  const std::vector<std::u16string_view> lines = win32::crLfLines(text);
  for (std::u16string_view line : lines) {
    const std::wstring shown = win32::wide(line);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(target, shown.c_str(), static_cast<int>(shown.size()), &extent);
    size.cx = std::max(size.cx, extent.cx);
  }
  size.cy = static_cast<LONG>(lines.size() - 1) * (pitch ? pitch : metrics.tmHeight) + lastLine;
  SelectObject(target, previous);
  ReleaseDC(label, target);
  return size;
}

bool overlap(const RECT& a, const RECT& b) {
  RECT common;
  return IntersectRect(&common, &a, &b);
}

RECT boxInParent(HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

std::u16string windowText(HWND control) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return win32::utf16(text);
}

// The design's colours are 0xRRGGBB, COLORREF's 0x00BBGGRR.
COLORREF fromRgb(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

COLORREF textColour(window_design::TextColour colour) {
  switch (colour) {
    case window_design::TextColour::Blue:
      return fromRgb(window_design::BlueRgb);
    case window_design::TextColour::Gray:
      return fromRgb(window_design::GrayRgb);
    case window_design::TextColour::WindowText:
      break;
  }
  return GetSysColor(COLOR_WINDOWTEXT);
}

bool isChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The busy cursor while a handler waits for the server: the handler runs on the one GUI thread, so the window does
// not answer meanwhile, and the cursor says why.
class BusyCursor {
 public:
  BusyCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~BusyCursor() { SetCursor(previous_); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  HCURSOR previous_;
};

// What work returns, worked out under the busy cursor.
template <typename Work>
auto whileBusy(Work work) {
  const BusyCursor busy;
  return work();
}

}  // namespace

TMSSQL::TMSSQL(win32::Actions& actions, win32::Services services, HINSTANCE module)
    : actions_(actions), services_(services), module_(module) {
  win32::registerControlClasses(module_);
  registerWindowClass(module_, windowProcedure);
  window_ = CreateWindowExW(0, WindowClassName, win32::wide(window_design::Caption).c_str(), WindowStyle,
                            window_design::WindowLeft, window_design::WindowTop, 0, 0, nullptr, nullptr, module_, this);
  if (!window_) win32::throwSystemError("CreateWindowExW");
  try {
    dpi_ = win32::windowDpi(window_);
    createControls();
    layOut();
  } catch (...) {
    DestroyWindow(window_);
    throw;
  }
}

TMSSQL::~TMSSQL() {
  if (IsWindow(window_)) DestroyWindow(window_);
}

HWND TMSSQL::control(std::u16string_view name) const {
  for (size_t i = 0; i < std::size(window_design::Controls); ++i)
    if (window_design::Controls[i].name == name) return controls_[i];
  return nullptr;
}

const Control* TMSSQL::designOf(HWND control) const {
  const auto found = std::find(controls_.begin(), controls_.end(), control);
  return found == controls_.end() ? nullptr : &window_design::Controls[found - controls_.begin()];
}

void TMSSQL::createControls() {
  for (size_t i = 0; i < std::size(window_design::Controls); ++i) {
    const Control& design = window_design::Controls[i];
    HWND parent = design.parent == window_design::WindowName ? window_ : control(design.parent);
    DWORD extraStyle = 0;
    if (design.name == u"Label2") extraStyle = SS_NOTIFY;   // the link reports its clicks
    if (design.name == u"lbl2") extraStyle = SS_OWNERDRAW;  // its lines one character height apart
    if (design.name == u"rb1") extraStyle = WS_GROUP;       // the radio group starts here and fills pnl1
    controls_.push_back(
        win32::createControl(design, parent, FirstControlId + static_cast<int>(i), extraStyle, module_));
  }
  btn1 = control(u"btn1");
  连接数据库 = control(u"连接数据库");
  chklst1 = control(u"chklst1");
  删除数据库日志 = control(u"删除数据库日志");
  pnl1 = control(u"pnl1");
  Button1 = control(u"Button1");
  rb1 = control(u"rb1");
  rb2 = control(u"rb2");
  edt1 = control(u"edt1");
  lbl1 = control(u"lbl1");
  rb3 = control(u"rb3");
  lbl5 = control(u"lbl5");
  Panel1 = control(u"Panel1");
  img1 = control(u"img1");
  Label2 = control(u"Label2");
  Label1 = control(u"Label1");
  Label3 = control(u"Label3");
  img2 = control(u"img2");
  lbl2 = control(u"lbl2");

  win32::setUpCheckList(chklst1);
  SendMessageW(edt1, EM_SETLIMITTEXT, 0, 0);  // no limit of its own
  SetWindowSubclass(edt1, editProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(rb1, BM_SETCHECK, BST_CHECKED, 0);
  keepCheckedRadioTabStop();
  focus_ = btn1;
}

HFONT TMSSQL::fontFor(const Control& design) {
  for (const SizedFont& sized : fonts_)
    if (sized.pixels == design.fontPixels && sized.underlined == design.underlined) return sized.font.get();
  fonts_.push_back(
      {design.fontPixels, design.underlined, win32::windowFont(design.fontPixels, design.underlined, dpi_)});
  if (!fonts_.back().font) win32::throwSystemError("CreateFontW");
  return fonts_.back().font.get();
}

void TMSSQL::layOut() {
  std::vector<SizedFont> previousFonts = std::move(fonts_);  // in use by the controls until they have new ones
  fonts_.clear();
  const HINSTANCE module = module_;
  const auto picture = [&](const Control& design, const wchar_t* resource, bool proportional) {
    const SIZE own = win32::pictureSize(module, resource);
    const RECT box = designBox(design, dpi_);
    const SIZE size = proportional ? win32::fitted(own, {box.right - box.left, box.bottom - box.top})
                                   : SIZE{win32::scaled(own.cx, dpi_), win32::scaled(own.cy, dpi_)};
    return win32::loadPicture(module, resource, size);
  };
  // The logo at its own size at the top left of its box; the QR code scaled, with its proportions kept, to the
  // largest size that fits its box.
  logo_ = picture(window_design::control(u"img1"), L"VENDOR_LOGO", false);
  qrCode_ = picture(window_design::control(u"img2"), L"VENDOR_QR", true);

  for (size_t i = 0; i < controls_.size(); ++i) {
    const Control& design = window_design::Controls[i];
    HWND control = controls_[i];
    HFONT font = fontFor(design);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    RECT box = designBox(design, dpi_);
    if (design.kind == Kind::Label) {
      // A label sizes itself to its text in the font it resolves to.
      const int pitch = design.name == u"lbl2" ? win32::scaled(design.fontPixels, dpi_) : 0;
      const SIZE size = textSize(control, font, design.caption, pitch);
      box.right = box.left + size.cx;
      box.bottom = box.top + size.cy;
    }
    MoveWindow(control, box.left, box.top, box.right - box.left, box.bottom - box.top, FALSE);
  }
  win32::setPicture(img1, &logo_);
  win32::setPicture(img2, &qrCode_);
  win32::fitColumn(chklst1);
  keepLaterSiblingsOnTop();

  const SIZE client{win32::scaled(window_design::ClientWidth, dpi_), win32::scaled(window_design::ClientHeight, dpi_)};
  SIZE outer = win32::windowSizeForClient(client, WindowStyle, 0, dpi_);
  SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame may not yet have the new DPI's size: the client area decides.
  RECT actual;
  GetClientRect(window_, &actual);
  if (actual.right != client.cx || actual.bottom != client.cy) {
    outer.cx += client.cx - actual.right;
    outer.cy += client.cy - actual.bottom;
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

// Win32 keeps one order for the keyboard and for what lies on top, and a control that comes earlier in the tab
// order lies on top of the later ones. The design lays a control created later over an earlier one it overlaps
// (Button1 over the top strip of pnl1) and still tabs through them in the order of creation: the earlier control
// leaves out of its region whatever later controls cover, and a picture box is only as large as its picture.
void TMSSQL::keepLaterSiblingsOnTop() {
  for (size_t i = 0; i < controls_.size(); ++i) {
    const RECT box = boxInParent(controls_[i]);
    HRGN region = CreateRectRgn(0, 0, box.right - box.left, box.bottom - box.top);
    const win32::Bitmap* picture = controls_[i] == img1 ? &logo_ : controls_[i] == img2 ? &qrCode_ : nullptr;
    if (picture) SetRectRgn(region, 0, 0, picture->size.cx, picture->size.cy);
    bool covered = picture != nullptr;
    for (size_t j = i + 1; j < controls_.size(); ++j) {
      if (GetParent(controls_[j]) != GetParent(controls_[i])) continue;
      const RECT later = boxInParent(controls_[j]);
      if (!overlap(box, later)) continue;
      HRGN cover =
          CreateRectRgn(later.left - box.left, later.top - box.top, later.right - box.left, later.bottom - box.top);
      CombineRgn(region, region, cover, RGN_DIFF);
      DeleteObject(cover);
      covered = true;
    }
    if (covered) {
      SetWindowRgn(controls_[i], region, FALSE);  // the window owns the region from here on
    } else {
      DeleteObject(region);
      SetWindowRgn(controls_[i], nullptr, FALSE);
    }
  }
}

// Of the radio buttons only the checked one is a tab stop; the others take the focus by mouse and arrow keys.
void TMSSQL::keepCheckedRadioTabStop() {
  for (HWND button : {rb1, rb2, rb3}) {
    const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
    SetWindowLongPtrW(button, GWL_STYLE, isChecked(button) ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
  }
}

void TMSSQL::runHandler(void (TMSSQL::*handler)(HWND), HWND sender) {
  // The one place where a handler's error meets the error display; the loop goes on and the window stays usable.
  try {
    (this->*handler)(sender);
  } catch (...) {
    if (const std::optional<std::u16string> text = connection::errorDisplayMessage(std::current_exception()))
      services_.messages.showError(*text);
  }
}

LRESULT TMSSQL::colourStatic(HDC target, HWND control) {
  const Control* design = designOf(control);
  SetTextColor(target, textColour(design ? design->colour : window_design::TextColour::WindowText));
  SetBkColor(target, GetSysColor(COLOR_GRADIENTACTIVECAPTION));
  return reinterpret_cast<LRESULT>(background());
}

void TMSSQL::drawStackedLines(const DRAWITEMSTRUCT& item) {
  const Control& design = *designOf(item.hwndItem);
  FillRect(item.hDC, &item.rcItem, background());
  colourStatic(item.hDC, item.hwndItem);
  // An owner-drawn label is given a device context without the font it was set.
  HGDIOBJ previousFont = SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  SetBkMode(item.hDC, TRANSPARENT);
  const int pitch = win32::scaled(design.fontPixels, dpi_);
  int top = item.rcItem.top;
  for (std::u16string_view line : win32::crLfLines(design.caption)) {
    std::wstring shown = win32::wide(line);
    RECT lineBox{item.rcItem.left, top, item.rcItem.right, top + pitch};
    DrawTextW(item.hDC, shown.c_str(), static_cast<int>(shown.size()), &lineBox,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    top += pitch;
  }
  SelectObject(item.hDC, previousFont);
}

LRESULT CALLBACK TMSSQL::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TMSSQL*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TMSSQL*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->handleMessage(message, wParam, lParam);
}

LRESULT CALLBACK TMSSQL::editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self) {
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, editProcedure, id);
  const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
  if (message == WM_LBUTTONUP) {
    // Every click into the field opens the folder browser, also when it has the focus already; a press dragged out
    // of the field is no click. The browser opens once the edit box has finished with the click.
    RECT client;
    GetClientRect(edit, &client);
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (PtInRect(&client, at)) PostMessageW(reinterpret_cast<TMSSQL*>(self)->window_, EditClicked, 0, 0);
  }
  return result;
}

LRESULT TMSSQL::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const HWND sender = reinterpret_cast<HWND>(lParam);
      // STN_CLICKED is BN_CLICKED's value; the second click of a double click on the link is a click too.
      if (sender == Label2 && (HIWORD(wParam) == STN_CLICKED || HIWORD(wParam) == STN_DBLCLK)) {
        runHandler(&TMSSQL::Label2Click, sender);
        return 0;
      }
      if (HIWORD(wParam) != BN_CLICKED || !sender) break;
      if (sender == btn1) runHandler(&TMSSQL::btn1Click, sender);
      if (sender == 连接数据库) runHandler(&TMSSQL::连接数据库Click, sender);
      if (sender == 删除数据库日志) runHandler(&TMSSQL::删除数据库日志Click, sender);
      if (sender == Button1) runHandler(&TMSSQL::Button1Click, sender);
      if (sender == rb1 || sender == rb2 || sender == rb3) keepCheckedRadioTabStop();
      return 0;
    }
    case EditClicked:
      runHandler(&TMSSQL::edt1Click, edt1);
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
      drawStackedLines(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_ACTIVATE:
      // The control that had the focus gets it back when the window is active again; at first, btn1.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focused = GetFocus(); focused && IsChild(window_, focused)) focus_ = focused;
      } else if (!HIWORD(wParam) && focus_) {
        SetFocus(focus_);
      }
      return 0;
    case WM_SETFOCUS:
      if (focus_) SetFocus(focus_);
      return 0;
    case DM_GETDEFID: {
      // Enter clicks the focused push button, as in a dialog; elsewhere it clicks nothing.
      const HWND focused = GetFocus();
      for (HWND button : {btn1, 连接数据库, 删除数据库日志, Button1})
        if (focused == button) return MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID);
      return 0;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      layOut();
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void TMSSQL::btn1Click(HWND) { actions_.chooseDataLink(); }

void TMSSQL::连接数据库Click(HWND) {
  win32::CheckListNames names(chklst1);
  // The list draws itself once it is filled: a listing of many thousands of names would otherwise redraw it as
  // each one arrives.
  SendMessageW(chklst1, WM_SETREDRAW, FALSE, 0);
  struct Redraw {
    HWND list;
    ~Redraw() {
      win32::fitColumn(list);
      SendMessageW(list, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(list, nullptr, TRUE);
    }
  } redraw{chklst1};
  const BusyCursor busy;
  actions_.listDatabases(names);
}

void TMSSQL::删除数据库日志Click(HWND) {
  const std::u16string done = whileBusy([this] { return actions_.cleanLogs(win32::checkListItems(chklst1)); });
  services_.messages.showMessage(done);
}

void TMSSQL::Button1Click(HWND) {
  const std::vector<maintenance::CheckListItem> items = win32::checkListItems(chklst1);
  const std::u16string folder = windowText(edt1);
  // The buttons are tested in the order rb1, rb2, rb3; the group keeps exactly one of them checked.
  const maintenance::TBackupKind kind = isChecked(rb1)   ? maintenance::bkFull
                                        : isChecked(rb2) ? maintenance::bkDifferential
                                                         : maintenance::bkLog;
  const std::u16string done = whileBusy([&] { return actions_.backUp(items, folder, kind); });
  services_.messages.showMessage(done);
}

// The browser starts with nothing chosen; only a chosen folder replaces the text, which stays editable by hand.
void TMSSQL::edt1Click(HWND) {
  if (const std::optional<std::u16string> folder =
          services_.folderBrowser.chooseFolder(std::u16string(window_design::FolderBrowserCaption)))
    SetWindowTextW(edt1, win32::wide(*folder).c_str());
}

// Whether a browser could be started is the shell's business; the tool reports nothing.
void TMSSQL::Label2Click(HWND) { services_.webBrowser.openUrl(std::u16string(VendorWebsite)); }
