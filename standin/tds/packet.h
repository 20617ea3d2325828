#pragma once
// Packet framing: client messages gathered from packets as bytes arrive, and reply messages cut into packets of
// the negotiated size.

#include "tds/bytes.h"

#include <functional>
#include <optional>

namespace standin::tds {

struct ClientMessage {
  uint8_t type = 0;
  Bytes payload;
};

// Gathers packets into messages. Bytes may arrive in any pieces (a header split across reads, many packets in one
// read); next() yields each complete message once its last packet is in. Bad framing is a ProtocolError.
class MessageAssembler {
 public:
  explicit MessageAssembler(size_t maxMessageBytes) : maxMessageBytes_(maxMessageBytes) {}
  void setMaxMessageBytes(size_t bytes) { maxMessageBytes_ = bytes; }

  void feed(std::span<const uint8_t> bytes);
  std::optional<ClientMessage> next();
  // True while part of a message has been received.
  bool pending() const { return started_ || offset_ < input_.size(); }
  // Takes out the bytes received after the last complete message: what the client sent once it had left packet
  // framing behind (the first TLS records after a 7.x handshake). A ProtocolError when a message is half in.
  Bytes takeUnread();

 private:
  size_t maxMessageBytes_;
  Bytes input_;
  size_t offset_ = 0;
  bool started_ = false;
  ClientMessage current_;
};

// Writes one reply message: the payload goes out in packets of at most packetSize bytes as it fills them, and
// end() sends the last packet with EOM. The SPID goes into every header; clients take the session's SPID from it.
class PacketWriter {
 public:
  using Send = std::function<void(std::span<const uint8_t>)>;
  PacketWriter(Send send, size_t packetSize, uint16_t spid, uint8_t type = packet::Reply);

  void write(std::span<const uint8_t> bytes);
  void end();

 private:
  void sendPacket(std::span<const uint8_t> payload, bool last);

  Send send_;
  size_t capacity_;
  uint16_t spid_;
  uint8_t type_;
  uint8_t packetId_ = 1;
  Bytes pending_;
};

// A whole reply message in one call.
void sendMessage(const PacketWriter::Send& send, size_t packetSize, uint16_t spid, std::span<const uint8_t> payload);

}  // namespace standin::tds
