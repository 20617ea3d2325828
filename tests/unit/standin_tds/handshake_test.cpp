// PRELOGIN and LOGIN7: what clients send is read with every bound checked; the PRELOGIN answer carries the
// server's encryption choice.

#include "tds/login7.h"
#include "tds/prelogin.h"
#include "tds/requests.h"
#include "wire.h"

#include <gtest/gtest.h>

using namespace standin::tds;
using wire::hex;
using wire::operator+;

TEST(Prelogin, AcceptsWhatFreeTdsAndTediousSend) {
  // FreeTDS 1.3.17 (TDS 7.4): VERSION, ENCRYPTION, INSTOPT "MSSQLServer", THREADID, MARS.
  const Bytes freetds = hex(
      "00 00 1a 00 06 01 00 20 00 01 02 00 21 00 0c 03 00 2d 00 04 04 00 31 00 01 ff"
      "09 00 00 00 00 00 00 4d 53 53 51 4c 53 65 72 76 65 72 00 94 21 00 00 00");
  EXPECT_EQ(readPrelogin(freetds).encryption, 0x00);
  // tedious adds TRACEID (5) and FEDAUTHREQUIRED (6), which are skipped.
  const Bytes tedious = hex("00 00 24 00 06 01 00 2a 00 01 02 00 2b 00 01 03 00 2c 00 04 04 00 30 00 01"
                            "05 00 31 00 24 06 00 55 00 01 ff"
                            "13 02 00 02 00 00 01 00 00 00 00 00 00") +
                        Bytes(36, 0x11) + hex("01");
  EXPECT_EQ(readPrelogin(tedious).encryption, 0x01);
}

TEST(Prelogin, RefusesATableThatPointsOutsideTheMessage) {
  EXPECT_THROW(readPrelogin(hex("00 00 06 00 10 ff 00")), ProtocolError);
  EXPECT_THROW(readPrelogin(hex("00 00 06 00 00")), ProtocolError);  // no terminator
  EXPECT_THROW(readPrelogin({}), ProtocolError);
}

TEST(Prelogin, ReadsTheEncryptionOptionWhereverTheTablePutsIt) {
  EXPECT_EQ(readPrelogin(hex("00 00 06 00 01 ff 09")).encryption, std::nullopt) << "VERSION only";
  EXPECT_EQ(readPrelogin(hex("01 00 0b 00 01 00 00 0c 00 01 ff 03 09")).encryption, 0x03) << "ENCRYPTION first";
  EXPECT_THROW(readPrelogin(hex("01 00 06 00 02 ff 01 01")), ProtocolError) << "two bytes of encryption";
}

// VERSION is 15.0, build 2000 (07 d0), as LOGINACK, @@VERSION and SERVERPROPERTY('ProductVersion') say.
TEST(Prelogin, AnswerCarriesTheEncryptionChosen) {
  for (const uint8_t value : {0x00, 0x01, 0x02, 0x03}) {
    Bytes expected = hex("00 00 1a 00 06 01 00 20 00 01 02 00 21 00 01 03 00 22 00 00 04 00 22 00 01 ff"
                         "0f 00 07 d0 00 00 02 00 00");
    expected[32] = value;
    EXPECT_EQ(preloginReply(value), expected) << int(value);
  }
}

TEST(Login7, ReadsUserPasswordDatabaseVersionPacketSizeAndTheClientsNames) {
  const LoginRequest login =
      parseLogin7(wire::login7(0x74000004, "sa", "S3cr3t!\xc3\xa9", "Sales \xe4\xb8\xad", 512));
  EXPECT_EQ(login.version, 0x74000004u);
  EXPECT_EQ(login.packetSize, 512u);
  EXPECT_EQ(login.userName, "sa");
  EXPECT_EQ(login.password, "S3cr3t!\xc3\xa9");
  EXPECT_EQ(login.database, "Sales \xe4\xb8\xad");
  EXPECT_EQ(login.appName, "app");
  EXPECT_EQ(login.hostName, "host");
  EXPECT_EQ(login.clientInterface, "TDS-Library");
  EXPECT_EQ(login.processId, 1234u);
  EXPECT_FALSE(login.integratedSecurity);
  EXPECT_TRUE(parseLogin7(wire::login7(0x74000004, "", "", "", 4096, 0x83)).integratedSecurity);
}

TEST(Login7, TakesTheSspiTokenOfIntegratedSecurityFromEitherLengthField) {
  const Bytes token = hex("60 82 01 02 06 09 2a 86 48 86 f7 12 01 02 02");
  EXPECT_EQ(parseLogin7(wire::login7(0x74000004, "", "", "", 4096, wire::IntegratedSecurity, token)).sspi, token);
  const Bytes large(70000, 0x5A);
  EXPECT_EQ(parseLogin7(wire::login7(0x74000004, "", "", "", 4096, wire::IntegratedSecurity, large)).sspi, large);
  EXPECT_TRUE(parseLogin7(wire::login7(0x74000004, "sa", "pw", "", 4096, 0x03, token)).sspi.empty())
      << "a SQL login's SSPI field is not read";
  Bytes beyondEnd = wire::login7(0x74000004, "", "", "", 4096, wire::IntegratedSecurity, token);
  beyondEnd[80] = uint8_t(token.size() + 1);  // cbSSPI
  EXPECT_THROW(parseLogin7(beyondEnd), ProtocolError);
}

TEST(Login7, PasswordDecodingUndoesTheClientsObfuscation) {
  // "pw" as FreeTDS sends it.
  EXPECT_EQ(decodePassword(hex("a2 a5 d2 a5")), wire::utf16("pw"));
}

TEST(Login7, RefusesLengthsAndOffsetsOutsideTheMessage) {
  const Bytes good = wire::login7(0x74000004, "sa", "pw");
  Bytes longerThanSent = good;
  longerThanSent[0] = uint8_t(good.size() + 1);
  Bytes userBeyondEnd = good;
  userBeyondEnd[42] = 0xFF;  // cchUserName
  Bytes offsetBeyondEnd = good;
  offsetBeyondEnd[40] = 0xFF;  // ibUserName
  for (const Bytes& bad : {longerThanSent, userBeyondEnd, offsetBeyondEnd, Bytes(good.begin(), good.begin() + 60)})
    EXPECT_THROW(parseLogin7(bad), ProtocolError);
}

TEST(Requests, BatchTextFollowsAllHeadersFromSevenTwoOn) {
  const Bytes headers = hex("16 00 00 00 12 00 00 00 02 00 00 00 00 00 00 00 00 00 01 00 00 00");
  const Bytes text = wire::utf16("select 1\r\nselect 2");
  EXPECT_EQ(batchText(headers + text, Tds72), "select 1\r\nselect 2");
  EXPECT_EQ(batchText(text, Tds71), "select 1\r\nselect 2");
  EXPECT_THROW(batchText(hex("ff 00 00 00") + text, Tds74), ProtocolError);
  EXPECT_THROW(batchText(headers + hex("41"), Tds74), ProtocolError);  // half a character
}

TEST(Requests, RpcNamesItsProcedureByNameOrNumber) {
  const Bytes headers = hex("16 00 00 00 12 00 00 00 02 00 00 00 00 00 00 00 00 00 01 00 00 00");
  EXPECT_EQ(rpcProcedure(headers + hex("ff ff 02 00 00 00"), Tds74), "sp_cursoropen");
  EXPECT_EQ(rpcProcedure(headers + hex("ff ff 63 00 00 00"), Tds74), "procedure 99");
  EXPECT_EQ(rpcProcedure(hex("05 00") + wire::utf16("usp_x") + hex("00 00"), Tds71), "usp_x");
}

TEST(Version, AnswersSevenOneToSevenFourAsAskedAndClampsTheRest) {
  const struct {
    uint32_t requested;
    Version answered;
  } cases[] = {{0x71000001, Tds71}, {0x72090002, Tds72}, {0x730A0003, Tds73A}, {0x730B0003, Tds73B},
               {0x74000004, Tds74}, {0x70000000, Tds71}, {0x07010000, Tds71}, {0x75000000, Tds74}};
  for (const auto& c : cases) EXPECT_EQ(negotiateVersion(c.requested), c.answered) << std::hex << c.requested;
}
