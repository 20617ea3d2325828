#include "window_fixture.h"

#include "windows/text.h"

#include "text/unicode.h"

std::string shown(std::u16string_view text) { return text::toUtf8(text); }

std::u16string controlText(HWND control) {
  std::wstring buffer(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  buffer.resize(static_cast<size_t>(GetWindowTextW(control, buffer.data(), static_cast<int>(buffer.size()))));
  return win32::utf16(buffer);
}

void settle(HWND window) {
  // Input sent through the system reaches the queue after a round trip to the display; a few quiet turns of the
  // loop are enough, and the count bounds the wait. Timers (a blinking caret's, the system's own) go on ticking
  // and are handled, but are no sign of input still on its way.
  constexpr UINT SystemTimer = 0x0118;
  for (int quiet = 0, turns = 0; quiet < 3 && turns < 200; ++turns) {
    MSG message;
    bool handled = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message != WM_TIMER && message.message != SystemTimer) handled = true;
      if (message.message != WM_QUIT) win32::dispatch(window, message);
    }
    quiet = handled ? 0 : quiet + 1;
    Sleep(10);
  }
}

void WindowTest::SetUp() {
  window = std::make_unique<TMSSQL>(actions, fakes.services(), GetModuleHandleW(nullptr));
  ShowWindow(window->handle(), SW_SHOWNORMAL);
  SetForegroundWindow(window->handle());
  settle(window->handle());
}

void WindowTest::TearDown() {
  window.reset();
  settle(nullptr);
}

void WindowTest::press(WORD key, bool shift) {
  std::vector<INPUT> inputs;
  const auto add = [&](WORD code, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  if (shift) add(VK_SHIFT, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  settle(window->handle());
}

void WindowTest::click(HWND target, POINT at) {
  ClientToScreen(target, &at);
  SetCursorPos(at.x, at.y);
  settle(window->handle());
  INPUT inputs[2]{};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
  settle(window->handle());
}

void WindowTest::click(HWND target) {
  RECT client;
  GetClientRect(target, &client);
  click(target, {client.right / 2, client.bottom / 2});
}

std::u16string WindowTest::focusName() const {
  const HWND focused = GetFocus();
  for (const window_design::Control& design : window_design::Controls)
    if (window->control(design.name) == focused) return std::u16string(design.name);
  return u"(none)";
}
