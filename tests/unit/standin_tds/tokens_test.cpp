// The token writer, byte for byte, against fixtures that FreeTDS ODBC, tsql and tedious are known to accept.

#include "tds/tokens.h"
#include "wire.h"

#include <gtest/gtest.h>

using namespace standin;
using namespace standin::tds;
using wire::hex;
using wire::utf16;
using wire::operator+;

TEST(TokenWriter, LoginAnswerMatchesAKnownGoodReply) {
  Bytes out;
  writeEnvChange(out, envchange::Database, "master", "master");
  writeMessage(out, Tds74, {5701, 2, 0, "Changed database context to 'master'.", 1, {}}, "MOCKSRV");
  writeCollationChange(out);
  writeEnvChange(out, envchange::Language, "us_english", "");
  writeMessage(out, Tds74, {5703, 1, 0, "Changed language setting to us_english.", 1, {}}, "MOCKSRV");
  writeLoginAck(out, Tds74);
  writeEnvChange(out, envchange::PacketSize, "4096", "4096");
  writeDone(out, Tds74, token::Done, done::Final, 0, 0);

  const Bytes expected =
      hex("e3 1b 00 01 06") + utf16("master") + hex("06") + utf16("master") +
      hex("ab 66 00 45 16 00 00 02 00 25 00") + utf16("Changed database context to 'master'.") + hex("07") +
      utf16("MOCKSRV") + hex("00 01 00 00 00") +  //
      hex("e3 08 00 07 05 09 04 d0 00 34 00") +   //
      hex("e3 17 00 02 0a") + utf16("us_english") + hex("00") +
      hex("ab 6a 00 47 16 00 00 01 00 27 00") + utf16("Changed language setting to us_english.") + hex("07") +
      utf16("MOCKSRV") + hex("00 01 00 00 00") +  //
      hex("ad 32 00 01 74 00 00 04 14") + utf16("Microsoft SQL Server") + hex("0f 00 07 d0") +
      hex("e3 13 00 04 04") + utf16("4096") + hex("04") + utf16("4096") +
      hex("fd 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(out, expected);
}

TEST(TokenWriter, ResultSetMatchesAKnownGoodReply) {
  const std::vector<Column> columns = {{"name", SqlType::NVarChar, 128}, {"database_id", SqlType::Int, 0}};
  Bytes out;
  writeColMetadata(out, Tds74, columns);
  writeRow(out, Tds74, columns, {std::string("master"), int64_t(1)});
  writeRow(out, Tds74, columns, {std::monostate{}, std::monostate{}});
  writeDone(out, Tds74, token::Done, done::Count, 0xC1, 5);

  const Bytes expected = hex("81 02 00 00 00 00 00 01 00 e7 00 01 09 04 d0 00 34 04") + utf16("name") +
                         hex("00 00 00 00 01 00 26 04 0b") + utf16("database_id") +  //
                         hex("d1 0c 00") + utf16("master") + hex("04 01 00 00 00") +   //
                         hex("d1 ff ff 00") +                                          //
                         hex("fd 10 00 c1 00 05 00 00 00 00 00 00 00");
  EXPECT_EQ(out, expected);
}

TEST(TokenWriter, VersionSevenOneUsesItsNarrowerFields) {
  Bytes out;
  writeColMetadata(out, Tds71, {{"x", SqlType::BigInt, 0}});
  writeDone(out, Tds71, token::DoneInProc, done::More | done::Count, 0xC1, 5);
  writeMessage(out, Tds71, {208, 1, 16, "x", 3, "p"}, "S");
  writeLoginAck(out, Tds71);
  EXPECT_EQ(out, hex("81 01 00 00 00 01 00 26 08 01") + utf16("x") +  //
                     hex("ff 11 00 c1 00 05 00 00 00") +                  //
                     hex("aa 12 00 d0 00 00 00 01 10 01 00") + utf16("x") + hex("01") + utf16("S") + hex("01") +
                     utf16("p") + hex("03 00") +  //
                     hex("ad 32 00 01 71 00 00 01 14") + utf16("Microsoft SQL Server") + hex("0f 00 07 d0"));
}

TEST(TokenWriter, MessagesAboveSeverityTenAreErrors) {
  const struct {
    int severity;
    uint8_t token;
  } cases[] = {{0, token::Info}, {10, token::Info}, {11, token::Error}, {16, token::Error}};
  for (const auto& c : cases) {
    Bytes out;
    writeMessage(out, Tds74, {50000, 1, c.severity, "m", 1, {}}, "S");
    EXPECT_EQ(out[0], c.token) << "severity " << c.severity;
  }
}

TEST(TokenWriter, EveryColumnTypeHasItsTypeInfoAndRowForm) {
  struct Case {
    const char* name;
    Column column;
    Value value;
    Bytes typeInfo;
    Bytes data;
  };
  const int64_t y2000 = 946'684'800'000;  // 2000-01-01 00:00:00
  const Case cases[] = {
      {"tinyint", {"c", SqlType::TinyInt}, int64_t(200), hex("26 01"), hex("01 c8")},
      {"smallint", {"c", SqlType::SmallInt}, int64_t(-2), hex("26 02"), hex("02 fe ff")},
      {"int", {"c", SqlType::Int}, int64_t(-1), hex("26 04"), hex("04 ff ff ff ff")},
      {"bigint", {"c", SqlType::BigInt}, int64_t(1) << 40, hex("26 08"), hex("08 00 00 00 00 00 01 00 00")},
      {"bit", {"c", SqlType::Bit}, int64_t(1), hex("68 01"), hex("01 01")},
      {"bit null", {"c", SqlType::Bit}, std::monostate{}, hex("68 01"), hex("00")},
      {"datetime", {"c", SqlType::DateTime}, DateTime{y2000 + 1500}, hex("6f 08"),
       hex("08 ac 8e 00 00 c2 01 00 00")},
      {"datetime null", {"c", SqlType::DateTime}, std::monostate{}, hex("6f 08"), hex("00")},
      {"varchar in code page 1252", {"c", SqlType::VarChar, 10}, std::string("caf\xc3\xa9\xe2\x82\xac\xce\xa9"),
       hex("a7 0a 00 09 04 d0 00 34"), hex("06 00 63 61 66 e9 80 3f")},
      {"nvarchar cut to its declared length", {"c", SqlType::NVarChar, 3}, std::string("abcdef"),
       hex("e7 06 00 09 04 d0 00 34"), hex("06 00") + utf16("abc")},
      {"nvarchar of a number", {"c", SqlType::NVarChar, 10}, int64_t(42), hex("e7 14 00 09 04 d0 00 34"),
       hex("04 00") + utf16("42")},
      {"nvarchar of a datetime, rounded as on the wire", {"c", SqlType::NVarChar, 30}, DateTime{y2000 + 2},
       hex("e7 3c 00 09 04 d0 00 34"), hex("2e 00") + utf16("2000-01-01 00:00:00.003")},
      {"varchar of a datetime before 1970", {"c", SqlType::VarChar, 30}, DateTime{-1000},
       hex("a7 1e 00 09 04 d0 00 34"),
       hex("17 00 31 39 36 39 2d 31 32 2d 33 31 20 32 33 3a 35 39 3a 35 39 2e 30 30 30")},  // 1969-12-31 23:59:59.000
      {"nvarchar(max) in chunks", {"c", SqlType::NVarChar, 0}, std::string("ab"), hex("e7 ff ff 09 04 d0 00 34"),
       hex("04 00 00 00 00 00 00 00 04 00 00 00") + utf16("ab") + hex("00 00 00 00")},
      {"nvarchar(max) empty", {"c", SqlType::NVarChar, 0}, std::string(), hex("e7 ff ff 09 04 d0 00 34"),
       hex("00 00 00 00 00 00 00 00 00 00 00 00")},
      {"nvarchar(max) null", {"c", SqlType::NVarChar, 0}, std::monostate{}, hex("e7 ff ff 09 04 d0 00 34"),
       hex("ff ff ff ff ff ff ff ff")},
  };
  for (const auto& c : cases) {
    Bytes meta, row;
    writeColMetadata(meta, Tds74, {c.column});
    writeRow(row, Tds74, {c.column}, {c.value});
    EXPECT_EQ(meta, hex("81 01 00 00 00 00 00 01 00") + c.typeInfo + hex("01") + utf16("c")) << c.name;
    EXPECT_EQ(row, hex("d1") + c.data) << c.name;
  }
}

TEST(TokenWriter, LongTextUnderSevenOneIsAnOrdinaryNVarChar) {
  Bytes meta, row;
  const Column column{"c", SqlType::NVarChar, 0};
  writeColMetadata(meta, Tds71, {column});
  writeRow(row, Tds71, {column}, {std::string("ab")});
  EXPECT_EQ(meta, hex("81 01 00 00 00 01 00 e7 40 1f 09 04 d0 00 34 01") + utf16("c"));
  EXPECT_EQ(row, hex("d1 04 00") + utf16("ab"));
}

TEST(TokenWriter, RefusesRowsThatDoNotFitTheirColumns) {
  Bytes out;
  EXPECT_THROW(writeRow(out, Tds74, {{"c", SqlType::Int}}, {std::string("x")}), std::invalid_argument);
  EXPECT_THROW(writeRow(out, Tds74, {{"c", SqlType::DateTime}}, {int64_t(1)}), std::invalid_argument);
  EXPECT_THROW(writeRow(out, Tds74, {{"c", SqlType::Int}}, {}), std::invalid_argument);
}

TEST(TokenWriter, TextIsUtf16OnTheWireIncludingCharactersOutsideTheBasicPlane) {
  Bytes out;
  writeEnvChange(out, envchange::Database, "\xe4\xb8\xad\xf0\x9f\x98\x80", "");  // 中 and an emoji
  EXPECT_EQ(out, hex("e3 09 00 01 03 2d 4e 3d d8 00 de 00"));
}

TEST(DateTimeOnTheWire, RoundsToThreeHundredthsAsSqlServerDoes) {
  const int64_t y2000 = 946'684'800'000;
  const int64_t day = 86'400'000;
  const struct {
    int64_t millis;
    int32_t days;
    uint32_t ticks;
  } cases[] = {
      {y2000, 36524, 0},
      {y2000 + 1, 36524, 0},        // .001 → .000
      {y2000 + 2, 36524, 1},        // .002 → .003
      {y2000 + 5, 36524, 2},        // .005 → .007
      {y2000 + day - 1, 36525, 0},  // 23:59:59.999 → the next midnight
      {-1000, 25566, 86399 * 300},  // 1969-12-31 23:59:59
      {-25567 * day, 0, 0},         // 1900-01-01
  };
  for (const auto& c : cases) {
    const WireDateTime w = toWireDateTime(DateTime{c.millis});
    EXPECT_EQ(w.days, c.days) << c.millis;
    EXPECT_EQ(w.ticks, c.ticks) << c.millis;
  }
}
