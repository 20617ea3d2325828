// The host and instance names that the server list takes from the network, and those it refuses.

#include "connection/server_names.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase : testsupport::NamedCase {
  std::u16string text;
  bool taken;
};

class HostName : public testing::TestWithParam<NameCase> {};

TEST_P(HostName, IsOneAMachineCanHave) { EXPECT_EQ(connection::isHostName(GetParam().text), GetParam().taken); }

const std::u16string Label63(63, u'a');
const std::u16string ThreeLabels = Label63 + u'.' + Label63 + u'.' + Label63 + u'.';

INSTANTIATE_TEST_SUITE_P(
    Names, HostName,
    testing::Values(NameCase{"netBiosName", u"DB01", true}, NameCase{"dnsName", u"db-01.sales.example.com", true},
                    NameCase{"ipv4Address", u"10.0.0.7", true}, NameCase{"otherScripts", u"数据库01", true},
                    NameCase{"digitsOfOtherScripts", u"db٣", true},
                    NameCase{"longestLabel", Label63 + u".example", true},
                    NameCase{"labelTooLong", Label63 + u"a.example", false},
                    // A label of 21 Chinese characters is 63 bytes in UTF-8; one more is past the limit.
                    NameCase{"labelTooLongInUtf8", std::u16string(22, u'数'), false},
                    NameCase{"longestName", ThreeLabels + std::u16string(61, u'b'), true},
                    NameCase{"nameTooLong", ThreeLabels + std::u16string(62, u'b'), false},
                    NameCase{"empty", u"", false}, NameCase{"emptyLabel", u"db..example", false},
                    NameCase{"leadingDot", u".db", false}, NameCase{"trailingDot", u"db.", false},
                    NameCase{"leadingHyphen", u"-db", false}, NameCase{"trailingHyphen", u"db-.example", false},
                    NameCase{"braceAndEquals", u"DB01}DRIVER={/path/evil.so", false},
                    NameCase{"semicolon", u"DB01;Port=1", false}, NameCase{"backslash", u"DB01\\X", false},
                    NameCase{"comma", u"DB01,1433", false}, NameCase{"colon", u"fe80::1", false},
                    NameCase{"underscore", u"DB_01", false}, NameCase{"blank", u"DB 01", false},
                    NameCase{"lineBreak", u"DB01\nFORGED", false}, NameCase{"noBreakSpace", u"DB\u00A001", false},
                    NameCase{"directionOverride", u"DB\u202E01", false},
                    NameCase{"fullwidthBrace", u"DB\uFF5B01", false}, NameCase{"loneSurrogate", u"DB\xD800", false}),
    testsupport::caseName);

class InstanceName : public testing::TestWithParam<NameCase> {};

TEST_P(InstanceName, IsOneSetupTakes) { EXPECT_EQ(connection::isInstanceName(GetParam().text), GetParam().taken); }

INSTANTIATE_TEST_SUITE_P(
    Names, InstanceName,
    testing::Values(NameCase{"express", u"SQLEXPRESS", true}, NameCase{"defaultInstance", u"MSSQLSERVER", true},
                    NameCase{"digitsDollarUnderscore", u"Sales_2024$A", true},
                    NameCase{"otherScripts", u"实例", true}, NameCase{"longest", u"ABCDEFGHIJKLMNOP", true},
                    // A letter past the BMP counts as one character.
                    NameCase{"letterPastTheBmp", u"\U00020000" + std::u16string(15, u'A'), true},
                    NameCase{"tooLong", u"ABCDEFGHIJKLMNOPQ", false}, NameCase{"empty", u"", false},
                    NameCase{"digitFirst", u"1SALES", false}, NameCase{"underscoreFirst", u"_SALES", false},
                    NameCase{"underscoreLast", u"SALES_", false}, NameCase{"dollarFirst", u"$SALES", false},
                    NameCase{"reservedDefault", u"Default", false}, NameCase{"reservedKeyword", u"select", false},
                    NameCase{"containsAKeyword", u"DEFAULTDB", true},
                    NameCase{"driverInjection", u"X}DRIVER={/path/evil.so}x", false},
                    NameCase{"equals", u"A=B", false}, NameCase{"slash", u"A/B", false},
                    NameCase{"backslash", u"A\\B", false}, NameCase{"comma", u"A,B", false},
                    NameCase{"colon", u"A:B", false}, NameCase{"semicolon", u"A;B", false},
                    NameCase{"quote", u"A'B", false}, NameCase{"ampersand", u"A&B", false},
                    NameCase{"atSign", u"A@B", false}, NameCase{"numberSign", u"A#B", false},
                    NameCase{"hyphen", u"A-B", false}, NameCase{"blank", u"A B", false},
                    NameCase{"tab", u"A\tB", false}, NameCase{"zeroWidthSpace", u"A\u200BB", false},
                    NameCase{"loneSurrogate", u"A\xDC00", false}),
    testsupport::caseName);

}  // namespace
