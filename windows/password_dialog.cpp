/*
 * Shows the password prompt as a modal dialog built in memory, not from a resource. DialogTemplate
 * lays out the bytes that DialogBoxIndirectParamW reads. askPassword passes a local Answer as the
 * init parameter. dialogProcedure keeps that pointer in the dialog's user slot and fills it only
 * when OK is pressed. The typed text is then wiped from the Answer's buffer.
 */
#include "windows/password_dialog.h"

#include "windows/text.h"
#include "window_design/window_design.h"

#include <cstring>
#include <vector>

namespace win32 {

namespace {

// A dialog template in memory, written as DialogBoxIndirectParamW reads one: the dialog, then each control, every
// item aligned to four bytes, the strings in UTF-16 with their terminating zero.
class DialogTemplate {
 public:
  // The header is the DLGTEMPLATE, then menu, class and title; DS_SETFONT requires the point size
  // and face name right after the title. All sizes are in dialog units.
  DialogTemplate(const std::wstring& title, short width, short height, WORD controls) {
    DLGTEMPLATE dialog{};
    dialog.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.cdit = controls;
    dialog.cx = width;
    dialog.cy = height;
    append(&dialog, sizeof(dialog));
    word(0);  // no menu
    word(0);  // the dialog class
    text(title);
    word(9);  // the system's dialog font, 9 points
    text(L"MS Shell Dlg");
  }

  void control(WORD classAtom, int id, DWORD style, short x, short y, short width, short height,
               const std::wstring& caption) {
    // Every DLGITEMTEMPLATE must start on a four-byte boundary, and the previous item's strings
    // can end two bytes short of one.
    align();
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = width;
    item.cy = height;
    item.id = static_cast<WORD>(id);
    append(&item, sizeof(item));
    // 0xFFFF followed by an atom names a predefined class by ordinal instead of by a class-name
    // string.
    word(0xFFFF);
    word(classAtom);
    text(caption);
    word(0);  // no creation data
  }

  // Pads the end as well; the pointer stays valid only until bytes_ grows again.
  const DLGTEMPLATE* get() {
    align();
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
  }

 private:
  void append(const void* data, size_t size) {
    const auto* begin = static_cast<const BYTE*>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
  }
  void word(WORD value) { append(&value, sizeof(value)); }
  void text(const std::wstring& value) { append(value.c_str(), (value.size() + 1) * sizeof(wchar_t)); }
  void align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }

  std::vector<BYTE> bytes_;
};

constexpr WORD ButtonClass = 0x0080;
constexpr WORD EditClass = 0x0081;
constexpr WORD StaticClass = 0x0082;

struct Answer {
  std::wstring password;
  bool given = false;
};

// WM_INITDIALOG carries the Answer pointer given as dwInitParam; keeping it in DWLP_USER lets the
// later WM_COMMAND reach it.
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // TRUE lets the system focus the first WS_TABSTOP control; the static question has none.
      return TRUE;  // the focus on the first tab stop, the field
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* answer = reinterpret_cast<Answer*>(GetWindowLongPtrW(dialog, DWLP_USER));
        HWND field = GetDlgItem(dialog, PasswordFieldId);
        // The buffer holds the length plus room for the terminator that GetWindowTextW writes. The
        // resize then keeps the count copied: for "abc", the buffer is 4, the call returns 3 and
        // the size becomes 3.
        answer->password.assign(static_cast<size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
        answer->password.resize(static_cast<size_t>(
            GetWindowTextW(field, answer->password.data(), static_cast<int>(answer->password.size()))));
        answer->given = true;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Esc and the close box also send IDCANCEL, so given stays false for all three.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<std::u16string> askPassword(HWND owner, const std::u16string& title, const std::u16string& login,
                                          const std::u16string& server) {
  // The count of 4 is written into cdit and must match the number of control calls below.
  DialogTemplate dialog(wide(title), 240, 62, 4);
  dialog.control(StaticClass, PasswordQuestionId, SS_LEFT | SS_NOPREFIX, 7, 7, 226, 16,
                 wide(window_design::passwordQuestion(login, server)));
  dialog.control(EditClass, PasswordFieldId, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 24, 226, 12,
                 L"");
  // BS_DEFPUSHBUTTON makes Enter in the field send IDOK.
  dialog.control(ButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 42, 50, 14, L"确定");
  dialog.control(ButtonClass, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 183, 42, 50, 14, L"取消");
  Answer answer;
  // Blocks until EndDialog; dialogProcedure writes into answer before this returns.
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner, dialogProcedure,
                          reinterpret_cast<LPARAM>(&answer));
  std::optional<std::u16string> password;
  if (answer.given) password = utf16(answer.password);
  // The password leaves no copy of its own in memory that is freed.
  SecureZeroMemory(answer.password.data(), answer.password.size() * sizeof(wchar_t));
  return password;
}

}  // namespace win32
