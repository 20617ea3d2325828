// The core's UTF-8 and UTF-16 conversions at their edges: what cannot be converted as it stands.

#include "text/unicode.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Utf8Case : testsupport::NamedCase {
  std::string bytes;
  std::u16string text;  // U+FFFD for each ill-formed part
  bool wellFormed;
};

class FromUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(FromUtf8, DecodesOrReplacesEachIllFormedPart) {
  EXPECT_EQ(text::fromUtf8(GetParam().bytes), GetParam().text);
  EXPECT_EQ(text::decodeUtf8(GetParam().bytes),
            GetParam().wellFormed ? std::optional(GetParam().text) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, FromUtf8,
    testing::Values(Utf8Case{"empty", "", u"", true},
                    Utf8Case{"everyLength", "a\xC3\xA9\xE5\xBA\x93\xF0\x9D\x94\x98", u"aé库𝔘", true},
                    Utf8Case{"nulKept", "a\0b"s, u"a\0b"s, true},
                    Utf8Case{"largestCharacter", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
                    Utf8Case{"strayContinuation", "a\x80z", u"a\uFFFDz", false},
                    Utf8Case{"cutAtTheEnd", "a\xE5\xBA", u"a\uFFFD", false},
                    Utf8Case{"cutBeforeAnother", "\xE5\xBA" "a", u"\uFFFDa", false},
                    Utf8Case{"overlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
                    Utf8Case{"overlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
                    Utf8Case{"encodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
                    Utf8Case{"pastTheLastCharacter", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
                    Utf8Case{"invalidLead", "\xFF" "a", u"\uFFFDa", false}),
    testsupport::caseName);

TEST(ToUtf8, EncodesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(text::toUtf8(u"aé库𝔘"), "a\xC3\xA9\xE5\xBA\x93\xF0\x9D\x94\x98");
  EXPECT_EQ(text::toUtf8(u"a\0b"s), "a\0b"s);
  const std::u16string lone{u'a', char16_t(0xD835), u'b', char16_t(0xDD18)};
  EXPECT_EQ(text::toUtf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  const std::u16string reversed{char16_t(0xDD18), char16_t(0xD835)};
  EXPECT_EQ(text::toUtf8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ToLatin1, KeepsLatin1AndMarksTheRest) { EXPECT_EQ(text::toLatin1(u"Aé库"), "A\xE9?"); }

TEST(ToPath, GivesTheSystemsFileNameBytes) {
  EXPECT_EQ(text::toPath(u"/tmp/库.udl").native(), "/tmp/\xE5\xBA\x93.udl");
  // A lone surrogate names no file the system can hold; it does not stop the conversion.
  EXPECT_EQ(text::toPath(std::u16string{u'/', char16_t(0xD800)}).native(), "/\xEF\xBF\xBD");
}

}  // namespace
