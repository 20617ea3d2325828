#pragma once
// UTF-8 text as the engine needs it: lengths and cuts in characters, the default collation's case-insensitive
// comparison, LIKE matching and the narrowing of Unicode text to the server's code page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin::text {

std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view chars);

size_t length(std::string_view utf8);
// Characters [start, start + count) counted from 0; out-of-range parts are simply absent.
std::string substring(std::string_view utf8, size_t start, size_t count);

// The default collation: case-insensitive, trailing blanks ignored for equality as SQL Server does. An instance
// installed with a case-sensitive collation compares every text case-sensitively; set once, before any thread.
void setCaseSensitive(bool caseSensitive);
int compare(std::string_view left, std::string_view right);
bool equal(std::string_view left, std::string_view right);
std::string upper(std::string_view utf8);
std::string lower(std::string_view utf8);

// LIKE with %, _, [set], [^set] and an optional escape character; case-insensitive.
bool like(std::string_view value, std::string_view pattern, char32_t escape = 0);

// Every character the code page cannot hold becomes '?'. Code page 1252 (Western) is the default; 936 keeps
// ASCII and the CJK characters.
std::string toCodePage(std::string_view utf8, int codePage);
// The byte that holds the character in code page 1252; nothing for one it lacks.
std::optional<unsigned char> codePage1252Byte(char32_t character);

// Replaces every occurrence of from (compared case-insensitively, as REPLACE does under the default collation).
std::string replaceAll(std::string_view value, std::string_view from, std::string_view to);

}  // namespace standin::text
