#pragma once
// The tests write their texts as UTF-8 literals; the data-access layer takes UTF-16.

#include "text/unicode.h"

#include <string>

inline std::u16string q(const char* text) { return text::fromUtf8(text); }
