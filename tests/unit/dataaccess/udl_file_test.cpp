#include "dataaccess/udl_file.h"

#include "named_case.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dataaccess::readUdl;
using dataaccess::UdlContent;
using Kind = UdlContent::Kind;

const char Init[] = "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db;"
                     "Data Source=srv";

QByteArray utf16le(std::u16string_view text, bool mark = true) {
  QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
  for (char16_t unit : text) {
    bytes.append(char(unit & 0xFF));
    bytes.append(char(unit >> 8));
  }
  return bytes;
}

// A file as the Windows data link editor saves it.
QByteArray windowsFile() {
  return utf16le(u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                 u"Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db;"
                 u"Data Source=srv");
}

TEST(UdlWrite, WritesTheBytesOfTheWindowsEditor) {
  const QByteArray written = dataaccess::writeUdl(QString::fromUtf8(Init));
  EXPECT_EQ(written.left(20).toHex(' '), QByteArray("ff fe 5b 00 6f 00 6c 00 65 00 64 00 62 00 5d 00 0d 00 0a 00"));
  EXPECT_EQ(written, windowsFile());
}

TEST(UdlWrite, RoundTripsUnicodeText) {
  const QString Init = QString::fromUtf8("Provider=SQLOLEDB.1;Initial Catalog=\"库 ]'\";Data Source=𝔘,1433");
  EXPECT_EQ(readUdl(dataaccess::writeUdl(Init)), (UdlContent{Kind::InitString, Init}));
}

struct ReadCase : testsupport::NamedCase {
  QByteArray bytes;
  UdlContent expected;
};

class UdlRead : public testing::TestWithParam<ReadCase> {};

TEST_P(UdlRead, ReadsWhatWindowsAndOtherToolsWrite) { EXPECT_EQ(readUdl(GetParam().bytes), GetParam().expected); }

const UdlContent Link{Kind::InitString, QString::fromUtf8(Init)};
const QByteArray Utf8 =
    QByteArray("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") + Init + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UdlRead,
    testing::Values(
        ReadCase{"windows", windowsFile(), Link},
        ReadCase{"windowsWithFinalLineBreak", windowsFile() + utf16le(u"\r\n", false), Link},
        ReadCase{"utf16WithoutMark", windowsFile().mid(2), Link},
        ReadCase{"utf8", Utf8, Link},
        ReadCase{"utf8WithMark", "\xEF\xBB\xBF" + Utf8, Link},
        ReadCase{"unixLinesNoCommentOtherCase", QByteArray("[OLEDB]\n") + Init + "\n", Link},
        ReadCase{"propertiesOnSeveralLines",
                 "[oledb]\n; comment\nProvider=SQLOLEDB.1\n\n; another\nData Source=srv\n",
                 {Kind::InitString, QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv")}},
        ReadCase{"zeroBytes", QByteArray(), {Kind::Empty, {}}},
        ReadCase{"onlyTheMark", QByteArray("\xFF\xFE"), {Kind::Empty, {}}},
        ReadCase{"onlyTheHeader", utf16le(u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"),
                 {Kind::Empty, {}}},
        ReadCase{"oddLength", windowsFile() + QByteArray(1, 'x'), {Kind::NotDataLink, {}}},
        ReadCase{"noHeader", QByteArray(Init), {Kind::NotDataLink, {}}},
        ReadCase{"otherText", QByteArray("<html>\n[oledb]\n"), {Kind::NotDataLink, {}}},
        ReadCase{"invalidUtf8", QByteArray("[oledb]\n\xC3\x28"), {Kind::NotDataLink, {}}}),
    testsupport::caseName);

}  // namespace
