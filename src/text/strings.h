#pragma once
// What the core does with its UTF-16 text beyond the standard string's members: blanks, case-insensitive
// comparison, joining and splitting, replacing, filling in placeholders, and numbers.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Unicode's white space: tab to carriage return, U+0085, and the space, line and paragraph separators (U+0020,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool isSpace(char16_t c);

// Without white space at either end.
std::u16string trimmed(std::u16string_view text);

// Unicode's simple case folding of one UTF-16 unit; a surrogate folds to itself.
char16_t foldCase(char16_t c);

// Compared unit by unit after case folding, then by length: "Sales" sorts with "sales", before "Sales2".
int compareIgnoringCase(std::u16string_view a, std::u16string_view b);
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);
bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);

// Only A to Z change: for keywords, provider names and realms, which are ASCII.
std::u16string toLowerAscii(std::u16string_view text);
std::u16string toUpperAscii(std::u16string_view text);

std::u16string join(const std::vector<std::u16string>& parts, std::u16string_view separator);

// The parts between the separators, empty ones included: a text without one is one part, the empty text too.
std::vector<std::u16string> split(std::u16string_view text, std::u16string_view separator);

// Every occurrence of from, left to right and not overlapping, replaced by to; from is not empty.
std::u16string replaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to);

// The pattern with %1 to %9 replaced by the arguments in one pass, so that an argument's own "%2" stays as it is;
// a placeholder without an argument, and every other "%", stays.
std::u16string format(std::u16string_view pattern, std::initializer_list<std::u16string_view> arguments);

// In decimal, with "-" before a negative number.
std::u16string number(long long value);

// Decimal digits with an optional sign before them and nothing else; no value past the range of int.
std::optional<int> toInt(std::u16string_view text);

}  // namespace text
