// The core's string functions, where QString used to give them: blanks, case, placeholders, numbers.

#include "text/strings.h"

#include <QChar>

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace std::string_literals;

// Both are Unicode's own rules; Qt's QChar carries Unicode's tables, so every UTF-16 unit is compared.
TEST(Unicode, CaseFoldingAndWhiteSpaceAsUnicodeHasThem) {
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const auto unit = char16_t(c);
    ASSERT_EQ(text::foldCase(unit), QChar::toCaseFolded(unit)) << "U+" << std::hex << unsigned(c);
    ASSERT_EQ(text::isSpace(unit), QChar::isSpace(unit)) << "U+" << std::hex << unsigned(c);
  }
}

TEST(IgnoringCase, ComparesFoldedUnitsThenLengths) {
  EXPECT_TRUE(text::equalsIgnoringCase(u"FreeTDS", u"freetds"));
  EXPECT_TRUE(text::equalsIgnoringCase(u"ÉTÉ Δ", u"été δ"));
  EXPECT_FALSE(text::equalsIgnoringCase(u"sales", u"sales2"));
  EXPECT_LT(text::compareIgnoringCase(u"Sales", u"sales2"), 0);
  EXPECT_GT(text::compareIgnoringCase(u"b", u"A"), 0);
  EXPECT_EQ(text::compareIgnoringCase(u"", u""), 0);
  EXPECT_TRUE(text::startsWithIgnoringCase(u"TCP:host", u"tcp:"));
  EXPECT_FALSE(text::startsWithIgnoringCase(u"tc", u"tcp:"));
  EXPECT_EQ(text::toLowerAscii(u"SQLOLEDB.1 É"), u"sqloledb.1 É");
  EXPECT_EQ(text::toUpperAscii(u"quorvel.test é"), u"QUORVEL.TEST é");
}

TEST(Trimmed, DropsUnicodeWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(text::trimmed(u" \t\u3000a b\u00A0\r\n"), u"a b");
  EXPECT_EQ(text::trimmed(u" \u2029 "), u"");
  EXPECT_EQ(text::trimmed(u"\u200Ba"), u"\u200Ba");  // a zero width space is a format character, not a blank
}

TEST(SplitAndJoin, KeepEmptyParts) {
  EXPECT_EQ(text::split(u";a;;b;", u";"), (std::vector<std::u16string>{u"", u"a", u"", u"b", u""}));
  EXPECT_EQ(text::split(u"", u";"), std::vector<std::u16string>{u""});
  EXPECT_EQ(text::split(u"a\r\nb", u"\r\n"), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(text::join({u"a", u"", u"b"}, u"、"), u"a、、b");
  EXPECT_EQ(text::join({}, u";"), u"");
  EXPECT_EQ(text::replaceAll(u"a}}b}", u"}", u"}}"), u"a}}}}b}}");
  EXPECT_EQ(text::replaceAll(u"aaa", u"aa", u"b"), u"ba");
}

TEST(Format, FillsThePlaceholdersInOnePass) {
  EXPECT_EQ(text::format(u"%2 then %1, %1 again", {u"one", u"two"}), u"two then one, one again");
  // An argument's own placeholders are text, not another place to fill.
  EXPECT_EQ(text::format(u"“%1” (%2)", {u"/tmp/%2", u"reason"}), u"“/tmp/%2” (reason)");
  EXPECT_EQ(text::format(u"100% %3 %", {u"a"}), u"100% %3 %");
}

TEST(Numbers, WrittenAndReadInDecimal) {
  EXPECT_EQ(text::number(0), u"0");
  EXPECT_EQ(text::number(-1433), u"-1433");
  EXPECT_EQ(text::number(LLONG_MIN), u"-9223372036854775808");
  EXPECT_EQ(text::toInt(u"1433"), 1433);
  EXPECT_EQ(text::toInt(u"+7"), 7);
  EXPECT_EQ(text::toInt(u"-2147483648"), INT_MIN);
  EXPECT_EQ(text::toInt(u"2147483647"), INT_MAX);
  for (const char16_t* bad : {u"", u"-", u"2147483648", u"-2147483649", u" 1", u"1 ", u"1e3", u"0x10", u"１"})
    EXPECT_EQ(text::toInt(bad), std::nullopt) << testing::PrintToString(std::u16string(bad));
}

}  // namespace
