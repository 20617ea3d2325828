#include "dataaccess/connection_value.h"

#include "named_case.h"
#include "utf8_literal.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using dataaccess::ValueReader;
using dataaccess::writtenValue;

struct ValueCase : testsupport::NamedCase {
  std::u16string value;
  ValueReader reader;
  std::variant<const char*, char16_t> expected;  // the written value, or the character refused
};

class WrittenValue : public testing::TestWithParam<ValueCase> {};

TEST_P(WrittenValue, IsReadAlikeByTheDriverManagerAndTheDriverOrRefused) {
  const auto written = writtenValue(GetParam().value, GetParam().reader);
  if (const auto* text = std::get_if<const char*>(&GetParam().expected)) {
    ASSERT_TRUE(std::holds_alternative<std::u16string>(written)) << "refused " << int(std::get<char16_t>(written));
    EXPECT_EQ(std::get<std::u16string>(written), q(*text));
  } else {
    ASSERT_TRUE(std::holds_alternative<char16_t>(written)) << "written";
    EXPECT_EQ(int(std::get<char16_t>(written)), int(std::get<char16_t>(GetParam().expected)));
  }
}

constexpr auto FreeTds = ValueReader::FreeTds;
constexpr auto Microsoft = ValueReader::Microsoft;
constexpr auto AnyDriver = ValueReader::AnyDriver;
constexpr auto DsnName = ValueReader::DsnName;

INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenValue,
    testing::Values(
        // Braced where no "}" is in the way: ";", "=", "{", keywords and line breaks are inside the value for all.
        ValueCase{"plain", u"sa", FreeTds, "{sa}"},
        ValueCase{"empty", u"", FreeTds, "{}"},
        ValueCase{"keywordsInside", u"x;DRIVER={evil.so;DSN=a;FILEDSN=b;SAVEFILE=c;DMConnAttr=d", FreeTds,
                  "{x;DRIVER={evil.so;DSN=a;FILEDSN=b;SAVEFILE=c;DMConnAttr=d}"},
        ValueCase{"lineBreak", u"a\nb", FreeTds, "{a\nb}"},
        ValueCase{"blanks", u" pw ", FreeTds, "{ pw }"},
        ValueCase{"lowByteZeroOnlyShortensTheManagersCopy", u"\u4e00\u0100", FreeTds, "{\u4e00\u0100}"},
        // FreeTDS: a "}" only bare, where both read to the next ";".
        ValueCase{"closingBraceBare", u"sa}DRIVER={x}", FreeTds, "sa}DRIVER={x}"},
        ValueCase{"doubledBraceBare", u"a}}b", FreeTds, "a}}b"},
        ValueCase{"wideClosingBraceBare", u"a\u017db", FreeTds, "a\u017db"},
        ValueCase{"closingBraceAndSemicolon", u"a};DRIVER={x}", FreeTds, u'}'},
        ValueCase{"closingBraceAndWideSemicolon", u"a}\u013bDRIVER=x", FreeTds, u'}'},
        ValueCase{"wideClosingBraceAndSemicolon", u"a\u017d;DRIVER=x", FreeTds, char16_t(0x017d)},
        ValueCase{"closingBraceAfterOpening", u"{a}", FreeTds, u'}'},
        ValueCase{"closingBraceAfterWideOpening", u"\u017ba}", FreeTds, u'}'},
        ValueCase{"nul", std::u16string(u"a\0b", 3), FreeTds, u'\0'},
        // Microsoft's drivers and the manager both read "}}" as "}"; a unit the manager alone reads as "}" cannot
        // be doubled for it alone.
        ValueCase{"microsoftDoubles", u"a};DRIVER={x}}", Microsoft, "{a}};DRIVER={x}}}}}"},
        ValueCase{"microsoftWideClosingBrace", u"a\u017d;DRIVER={x}", Microsoft, char16_t(0x017d)},
        ValueCase{"microsoftSurrogateReadAsClosingBrace", u"\U0001F47D", Microsoft, char16_t(0xdc7d)},
        ValueCase{"microsoftNul", std::u16string(u"\0", 1), Microsoft, u'\0'},
        // A driver not known in advance gets only what every reading of braces agrees on.
        ValueCase{"anyDriverBraced", u"u;DSN=x", AnyDriver, "{u;DSN=x}"},
        ValueCase{"anyDriverClosingBrace", u"p}w", AnyDriver, u'}'},
        // The manager looks a DSN up by its own narrowed copy of the name.
        ValueCase{"dsn", u"MQIS", DsnName, "{MQIS}"},
        ValueCase{"dsnWide", u"M\u0145", DsnName, char16_t(0x0145)},
        ValueCase{"dsnClosingBrace", u"a}b", DsnName, u'}'}),
    testsupport::caseName);

}  // namespace
