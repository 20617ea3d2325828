#pragma once
// Conversions between the core's UTF-16 text and the byte forms it meets: UTF-8 (files, the network, what() of an
// exception), Latin-1 (protocol fields), and the system's file paths.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace text {

inline constexpr char16_t ReplacementCharacter = u'\uFFFD';

// A lone surrogate, which UTF-8 cannot hold, becomes U+FFFD.
std::string toUtf8(std::u16string_view text);

// Each ill-formed sequence (a stray continuation byte, a cut or overlong sequence, a surrogate, a value past
// U+10FFFF) becomes one U+FFFD per maximal part, as Unicode recommends; the rest is decoded.
std::u16string fromUtf8(std::string_view bytes);

// The text, or no value when the bytes are not well-formed UTF-8.
std::optional<std::u16string> decodeUtf8(std::string_view bytes);

// Every character past U+00FF becomes "?".
std::string toLatin1(std::u16string_view text);

// A path as the system's file calls take it: UTF-16 on Windows, UTF-8 elsewhere.
std::filesystem::path toPath(std::u16string_view text);

}  // namespace text
