#include "dataaccess/udl_file.h"

#include "named_case.h"
#include "printers.h"
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dataaccess::readUdl;
using dataaccess::UdlContent;
using ContentKind = UdlContent::Kind;
using namespace std::string_literals;

const char Init[] = "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db;"
                     "Data Source=srv";

std::string utf16le(std::u16string_view text, bool mark = true) {
  std::string bytes = mark ? "\xFF\xFE"s : ""s;
  for (char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return bytes;
}

std::string hex(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    static const char digits[] = "0123456789abcdef";
    if (!text.empty()) text += ' ';
    text += digits[(byte >> 4) & 0xF];
    text += digits[byte & 0xF];
  }
  return text;
}

// A file as the Windows data link editor saves it.
std::string windowsFile() {
  return utf16le(u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                 u"Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db;"
                 u"Data Source=srv");
}

TEST(UdlWrite, WritesTheBytesOfTheWindowsEditor) {
  const std::string written = dataaccess::writeUdl(text::fromUtf8(Init));
  EXPECT_EQ(hex(written.substr(0, 20)), "ff fe 5b 00 6f 00 6c 00 65 00 64 00 62 00 5d 00 0d 00 0a 00");
  EXPECT_EQ(written, windowsFile());
}

TEST(UdlWrite, RoundTripsUnicodeText) {
  const std::u16string Init = text::fromUtf8("Provider=SQLOLEDB.1;Initial Catalog=\"库 ]'\";Data Source=𝔘,1433");
  EXPECT_EQ(readUdl(dataaccess::writeUdl(Init)), (UdlContent{ContentKind::InitString, Init}));
}

struct ReadCase : testsupport::NamedCase {
  std::string bytes;
  UdlContent expected;
};

class UdlRead : public testing::TestWithParam<ReadCase> {};

TEST_P(UdlRead, ReadsWhatWindowsAndOtherToolsWrite) { EXPECT_EQ(readUdl(GetParam().bytes), GetParam().expected); }

const UdlContent Link{ContentKind::InitString, text::fromUtf8(Init)};
const std::string Utf8 = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"s + Init + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UdlRead,
    testing::Values(
        ReadCase{"windows", windowsFile(), Link},
        ReadCase{"windowsWithFinalLineBreak", windowsFile() + utf16le(u"\r\n", false), Link},
        ReadCase{"utf16WithoutMark", windowsFile().substr(2), Link},
        ReadCase{"utf8", Utf8, Link},
        ReadCase{"utf8WithMark", "\xEF\xBB\xBF" + Utf8, Link},
        ReadCase{"unixLinesNoCommentOtherCase", "[OLEDB]\n"s + Init + "\n", Link},
        ReadCase{"propertiesOnSeveralLines",
                 "[oledb]\n; comment\nProvider=SQLOLEDB.1\n\n; another\nData Source=srv\n",
                 {ContentKind::InitString, u"Provider=SQLOLEDB.1;Data Source=srv"}},
        ReadCase{"zeroBytes", ""s, {ContentKind::Empty, {}}},
        ReadCase{"onlyTheMark", "\xFF\xFE"s, {ContentKind::Empty, {}}},
        ReadCase{"onlyTheHeader", utf16le(u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"),
                 {ContentKind::Empty, {}}},
        ReadCase{"oddLength", windowsFile() + 'x', {ContentKind::NotDataLink, {}}},
        ReadCase{"noHeader", Init, {ContentKind::NotDataLink, {}}},
        ReadCase{"otherText", "<html>\n[oledb]\n"s, {ContentKind::NotDataLink, {}}},
        ReadCase{"invalidUtf8", "[oledb]\n\xC3\x28"s, {ContentKind::NotDataLink, {}}}),
    testsupport::caseName);

}  // namespace
