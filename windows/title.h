#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The title of the application's message boxes (window_design::applicationTitle) for this process's executable.
std::u16string applicationTitle();

}  // namespace win32
