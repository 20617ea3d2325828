// The engine's reply on the wire: DONE status bits, the end of the message, packet splitting and cancellation.

#include "tds/tds_reply.h"
#include "wire.h"

#include <gtest/gtest.h>

using namespace standin;
using namespace standin::tds;
using wire::hex;
using wire::operator+;

namespace {

struct Capture {
  std::vector<Bytes> packets;
  PacketWriter::Send send() {
    return [this](std::span<const uint8_t> p) { packets.emplace_back(p.begin(), p.end()); };
  }
  Bytes payload() const {
    Bytes all;
    for (const auto& p : packets) all.insert(all.end(), p.begin() + 8, p.end());
    return all;
  }
};

Bytes doneBytes(uint8_t token, uint16_t status, uint16_t cmd, uint64_t count) {
  Bytes out;
  writeDone(out, Tds74, token, status, cmd, count);
  return out;
}

}  // namespace

TEST(TdsReply, EveryDoneButTheLastCarriesMore) {
  Capture wireOut;
  TdsReply reply(wireOut.send(), [] { return false; }, Tds74, 4096, 51, "S");
  reply.done(DoneKind::Done, false, std::nullopt);  // SET …
  reply.columns({{"n", SqlType::Int}});
  reply.row({int64_t(7)});
  reply.done(DoneKind::Done, false, 1);
  reply.message({208, 1, 16, "Invalid object name 'x'.", 3, {}});
  reply.done(DoneKind::Done, true, std::nullopt);
  reply.done(DoneKind::DoneInProc, false, 2);
  reply.returnStatus(0);
  reply.done(DoneKind::DoneProc, false, std::nullopt);
  reply.finish();

  Bytes message, meta;
  writeMessage(message, Tds74, {208, 1, 16, "Invalid object name 'x'.", 3, {}}, "S");
  writeColMetadata(meta, Tds74, {{"n", SqlType::Int}});
  const Bytes expected = doneBytes(token::Done, 0x01, 0, 0) + meta + hex("d1 04 07 00 00 00") +
                         doneBytes(token::Done, 0x11, 0xC1, 1) + message + doneBytes(token::Done, 0x03, 0, 0) +
                         doneBytes(token::DoneInProc, 0x11, 0, 2) + hex("79 00 00 00 00") +
                         doneBytes(token::DoneProc, 0x00, 0, 0);
  EXPECT_EQ(wireOut.payload(), expected);
  ASSERT_EQ(wireOut.packets.size(), 1u);
  EXPECT_EQ(wireOut.packets[0][1], 0x01);
}

TEST(TdsReply, ABatchThatEndsWithoutADoneStillEndsWithOne) {
  for (const bool withMessage : {false, true}) {
    Capture wireOut;
    TdsReply reply(wireOut.send(), [] { return false; }, Tds74, 4096, 51, "S");
    if (withMessage) {
      reply.done(DoneKind::Done, false, std::nullopt);
      reply.message({0, 1, 0, "hello", 1, {}});
    }
    reply.finish();
    const Bytes payload = wireOut.payload();
    ASSERT_GE(payload.size(), 13u);
    EXPECT_EQ(Bytes(payload.end() - 13, payload.end()), doneBytes(token::Done, 0, 0, 0)) << withMessage;
    if (withMessage) {
      EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 13), doneBytes(token::Done, 1, 0, 0));
    }
  }
}

TEST(TdsReply, StreamsALargeResultInPacketsOfTheNegotiatedSize) {
  Capture wireOut;
  TdsReply reply(wireOut.send(), [] { return false; }, Tds74, 512, 51, "S");
  const std::vector<Column> columns{{"name", SqlType::NVarChar, 0}, {"id", SqlType::Int}};
  reply.columns(columns);
  Bytes expected;
  writeColMetadata(expected, Tds74, columns);
  for (int i = 0; i < 200; ++i) {
    const std::vector<Value> values{std::string(size_t(i % 700), char('a' + i % 26)), int64_t(i)};
    reply.row(values);
    writeRow(expected, Tds74, columns, values);
    // Full packets leave while the batch still runs.
    if (i == 50) {
      EXPECT_GT(wireOut.packets.size(), 2u);
    }
  }
  reply.done(DoneKind::Done, false, 200);
  reply.finish();
  expected = expected + doneBytes(token::Done, done::Count, 0xC1, 200);

  EXPECT_EQ(wireOut.payload(), expected);
  for (size_t i = 0; i < wireOut.packets.size(); ++i) {
    EXPECT_LE(wireOut.packets[i].size(), 512u);
    EXPECT_EQ(wireOut.packets[i][1], i + 1 == wireOut.packets.size() ? 1 : 0);
  }
}

TEST(TdsReply, CancelledAsksTheConnectionUntilAnAttentionCameAndThenStaysTrue) {
  Capture wireOut;
  int polls = 0;
  TdsReply reply(wireOut.send(), [&] { return ++polls == 3; }, Tds74, 4096, 51, "S");
  EXPECT_FALSE(reply.cancelled());
  EXPECT_FALSE(reply.cancelled());
  EXPECT_FALSE(reply.attentionReceived());
  EXPECT_TRUE(reply.cancelled());
  EXPECT_TRUE(reply.cancelled());
  EXPECT_EQ(polls, 3);
  EXPECT_TRUE(reply.attentionReceived());
}

TEST(TdsReply, ARowWithoutColumnsIsAnEngineFault) {
  Capture wireOut;
  TdsReply reply(wireOut.send(), [] { return false; }, Tds74, 4096, 51, "S");
  EXPECT_THROW(reply.row({int64_t(1)}), std::logic_error);
  reply.columns({{"n", SqlType::Int}});
  reply.done(DoneKind::Done, false, 0);
  EXPECT_THROW(reply.row({int64_t(1)}), std::logic_error);
}
