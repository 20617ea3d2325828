// Reading the server's PRELOGIN answer, which comes from whatever answers on the port, and showing the texts of its
// certificate.

#include "dataaccess/encryption_probe.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string fromHex(const char* hex) {
  std::string bytes;
  for (const char* at = hex; at[0] && at[1]; at += 2) bytes += char(std::stoi(std::string(at, 2), nullptr, 16));
  return bytes;
}

struct ProbeCase : testsupport::NamedCase {
  std::string payload;
  std::optional<std::uint8_t> encryption;
};

class PreloginAnswer : public testing::TestWithParam<ProbeCase> {};

TEST_P(PreloginAnswer, GivesTheEncryptionOptionOnlyWhenItIsThereWhole) {
  EXPECT_EQ(dataaccess::preloginEncryption(GetParam().payload), GetParam().encryption);
}

// VERSION, ENCRYPTION, INSTOPT, THREADID, MARS and their data, as a server answers.
const std::string Answer = fromHex("00001a0006" "0100200001" "0200210001" "0300220000" "0400220001" "ff"
                                              "100010000000" "02" "00" "00");

INSTANTIATE_TEST_SUITE_P(
    Payloads, PreloginAnswer,
    testing::Values(ProbeCase{"serverAnswer", Answer, 0x02},
                    ProbeCase{"encryptionFirst", fromHex("0100060001ff01"), 0x01},
                    ProbeCase{"noEncryptionOption", fromHex("0000060001ff10"), std::nullopt},
                    ProbeCase{"empty", std::string(), std::nullopt},
                    ProbeCase{"tableCutShort", fromHex("010006"), std::nullopt},
                    ProbeCase{"offsetPastTheEnd", fromHex("0100400001ff"), std::nullopt},
                    ProbeCase{"lengthZero", fromHex("0100060000ff01"), std::nullopt},
                    ProbeCase{"noTerminator", fromHex("0000050000"), std::nullopt}),
    testsupport::caseName);

struct EscapeCase : testsupport::NamedCase {
  std::u16string text;
  std::u16string shown;
};

class CertificateText : public testing::TestWithParam<EscapeCase> {};

TEST_P(CertificateText, ShowsEveryControlCharacterAsHexadecimal) {
  EXPECT_EQ(dataaccess::escapedCertificateText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CertificateText,
    testing::Values(EscapeCase{"plain", u"db.example", u"db.example"},
                    EscapeCase{"escapeSequence", u"a\x1b[2Jb", u"a\\1B[2Jb"},
                    EscapeCase{"titleAndBell", u"\x1b]0;t\x07", u"\\1B]0;t\\07"},
                    EscapeCase{"nulAndLineBreaks", std::u16string(u"a\0\r\n", 4), u"a\\00\\0D\\0A"},
                    EscapeCase{"deleteAndC1", u"\x7f\x80\x9b\x9f", u"\\7F\\80\\9B\\9F"},
                    EscapeCase{"pastC1AndBackslashAsTheyAre", u"\xa0é销售\\1B", u"\xa0é销售\\1B"}),
    testsupport::caseName);

}  // namespace
