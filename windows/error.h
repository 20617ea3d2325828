#pragma once
// The Win32 front end's one error: a call of the system's that failed while the window was being made, with the
// system's own description of the failure.

#include "text/message_error.h"

#include <windows.h>

namespace win32 {

class WindowError : public text::MessageError {
 public:
  using MessageError::MessageError;
};

// "what: the system's description of code", the description's trailing blanks, line breaks and full stops removed.
[[noreturn]] void throwSystemError(const char* what, DWORD code = GetLastError());
// The same for a COM call's result.
void checkResult(HRESULT result, const char* what);

}  // namespace win32
