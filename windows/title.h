#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The title of the application's message boxes, from the executable's path: the file name cut before its first
// ".", with every character after the first in lower case.
std::u16string applicationTitle(std::u16string_view executablePath);

// The title for this process's executable.
std::u16string applicationTitle();

}  // namespace win32
