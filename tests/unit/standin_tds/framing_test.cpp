// Packet framing: client messages reassembled from any split of their bytes, replies cut to the packet size.

#include "tds/packet.h"
#include "wire.h"

#include <gtest/gtest.h>

using namespace standin::tds;
using wire::hex;
using wire::frame;
using wire::operator+;

namespace {

Bytes sequence(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

}  // namespace

TEST(MessageAssembler, JoinsPacketsOfOneMessageFedOneByteAtATime) {
  const Bytes first = sequence(4088), second = sequence(1948);
  // FreeTDS sends a long batch like this: status 0 then EOM, both with PacketID 1 and SPID 0.
  const Bytes wireBytes = frame(0x01, 0x00, first) + frame(0x01, 0x01, second) + hex("06 01 00 08 00 00 01 00");
  MessageAssembler in(1 << 20);
  std::vector<ClientMessage> got;
  for (const uint8_t b : wireBytes) {
    in.feed(std::span(&b, 1));
    while (auto m = in.next()) got.push_back(std::move(*m));
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 0x01);
  EXPECT_EQ(got[0].payload, first + second);
  EXPECT_EQ(got[1].type, 0x06);
  EXPECT_TRUE(got[1].payload.empty());
  EXPECT_FALSE(in.pending());
}

TEST(MessageAssembler, YieldsEveryMessageOfOneReadAndKeepsAPartialOne) {
  MessageAssembler in(1 << 20);
  const Bytes a = wire::utf16("select 1"), b = wire::utf16("select 2");
  const Bytes third = frame(0x01, 0x01, a);
  in.feed(frame(0x01, 0x01, a) + frame(0x01, 0x01, b) + Bytes(third.begin(), third.begin() + 5));
  EXPECT_EQ(in.next()->payload, a);
  EXPECT_EQ(in.next()->payload, b);
  EXPECT_FALSE(in.next());
  EXPECT_TRUE(in.pending());
  in.feed(Bytes(third.begin() + 5, third.end()));
  EXPECT_EQ(in.next()->payload, a);
}

TEST(MessageAssembler, DropsARequestTheClientMarkedIgnore) {
  MessageAssembler in(1 << 20);
  in.feed(frame(0x01, 0x00, sequence(100)) + frame(0x01, 0x03, {}) + frame(0x01, 0x01, sequence(4)));
  const auto m = in.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->payload, sequence(4));
}

TEST(MessageAssembler, RefusesBadFraming) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"not TDS at all", Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'}},
      {"length shorter than the header", hex("01 01 00 04 00 00 01 00")},
      {"type changes inside a message", frame(0x01, 0x00, sequence(10)) + frame(0x03, 0x01, sequence(10))},
      {"message larger than allowed", frame(0x01, 0x00, sequence(600)) + frame(0x01, 0x01, sequence(600))},
      {"reply type from a client", frame(0x04, 0x01, sequence(10))},
  };
  for (const auto& c : cases) {
    MessageAssembler in(1000);
    in.feed(c.bytes);
    EXPECT_THROW(in.next(), ProtocolError) << c.name;
  }
}

TEST(PacketWriter, SplitsAReplyToThePacketSizeWithEomOnTheLastOnly) {
  std::vector<Bytes> packets;
  PacketWriter out([&](std::span<const uint8_t> p) { packets.emplace_back(p.begin(), p.end()); }, 512, 0x0035);
  const Bytes payload = sequence(1300);
  // Written in uneven pieces, as tokens come, so tokens cross packet boundaries.
  out.write(std::span(payload).first(7));
  out.write(std::span(payload).subspan(7, 900));
  out.write(std::span(payload).subspan(907));
  out.end();

  ASSERT_EQ(packets.size(), 3u);
  Bytes joined;
  for (size_t i = 0; i < packets.size(); ++i) {
    const Bytes& p = packets[i];
    ASSERT_LE(p.size(), 512u);
    EXPECT_EQ(p[0], 0x04);
    EXPECT_EQ(p[1], i + 1 == packets.size() ? 0x01 : 0x00) << "packet " << i;
    EXPECT_EQ(size_t(p[2] << 8 | p[3]), p.size());
    EXPECT_EQ(p[4], 0x00);
    EXPECT_EQ(p[5], 0x35);
    EXPECT_EQ(p[6], i + 1);
    joined.insert(joined.end(), p.begin() + 8, p.end());
  }
  EXPECT_EQ(packets[0].size(), 512u);
  EXPECT_EQ(packets[1].size(), 512u);
  EXPECT_EQ(joined, payload);
}

TEST(PacketWriter, NeverSendsAnEmptyLastPacket) {
  std::vector<Bytes> packets;
  sendMessage([&](std::span<const uint8_t> p) { packets.emplace_back(p.begin(), p.end()); }, 512, 1,
              sequence(504 * 2));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].size(), 512u);
  EXPECT_EQ(packets[1][1], 0x01);
}
