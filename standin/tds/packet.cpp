#include "tds/packet.h"

#include <algorithm>

namespace standin::tds {
namespace {

bool isClientType(uint8_t type) {
  switch (type) {
    case packet::SqlBatch:
    case packet::Rpc:
    case packet::Attention:
    case packet::TransactionManager:
    case packet::Login7:
    case packet::Prelogin:
      return true;
  }
  return false;
}

}  // namespace

void MessageAssembler::feed(std::span<const uint8_t> bytes) {
  if (offset_ > 0 && offset_ == input_.size()) {
    input_.clear();
    offset_ = 0;
  }
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

std::optional<ClientMessage> MessageAssembler::next() {
  while (input_.size() - offset_ >= HeaderSize) {
    const uint8_t* header = input_.data() + offset_;
    const uint8_t type = header[0];
    const uint8_t flags = header[1];
    const size_t length = size_t(header[2]) << 8 | header[3];
    if (!isClientType(type)) throw ProtocolError("not a TDS request (packet type " + std::to_string(type) + ")");
    if (length < HeaderSize) throw ProtocolError("packet length " + std::to_string(length) + " is shorter than its header");
    if (started_ && type != current_.type) throw ProtocolError("packet type changes inside a message");
    if (input_.size() - offset_ < length) break;
    if (current_.payload.size() + length - HeaderSize > maxMessageBytes_) throw ProtocolError("request too large");

    current_.type = type;
    started_ = true;
    current_.payload.insert(current_.payload.end(), header + HeaderSize, header + length);
    offset_ += length;
    if (flags & status::EndOfMessage) {
      ClientMessage done = std::move(current_);
      current_ = {};
      started_ = false;
      // A client that gives up on a partly sent request marks its last packet IGNORE; the request never happened.
      if (flags & status::Ignore) continue;
      return done;
    }
  }
  if (offset_ > 0 && offset_ >= HeaderSize * 64) {
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(offset_));
    offset_ = 0;
  }
  return std::nullopt;
}

Bytes MessageAssembler::takeUnread() {
  if (started_) throw ProtocolError("a message broken off by the end of the TLS handshake");
  Bytes rest(input_.begin() + std::ptrdiff_t(offset_), input_.end());
  input_.clear();
  offset_ = 0;
  return rest;
}

PacketWriter::PacketWriter(Send send, size_t packetSize, uint16_t spid, uint8_t type)
    : send_(std::move(send)), capacity_(packetSize - HeaderSize), spid_(spid), type_(type) {}

void PacketWriter::write(std::span<const uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  // Keep at least one byte back so the EOM packet is never empty.
  size_t sent = 0;
  while (pending_.size() - sent > capacity_) {
    sendPacket(std::span(pending_).subspan(sent, capacity_), false);
    sent += capacity_;
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(sent));
}

void PacketWriter::end() {
  sendPacket(pending_, true);
  pending_.clear();
}

void PacketWriter::sendPacket(std::span<const uint8_t> payload, bool last) {
  const size_t length = payload.size() + HeaderSize;
  Bytes packet;
  packet.reserve(length);
  putU8(packet, type_);
  putU8(packet, last ? status::EndOfMessage : 0);
  putU16BE(packet, uint16_t(length));
  putU16BE(packet, spid_);
  putU8(packet, packetId_++);
  putU8(packet, 0);
  packet.insert(packet.end(), payload.begin(), payload.end());
  send_(packet);
}

void sendMessage(const PacketWriter::Send& send, size_t packetSize, uint16_t spid, std::span<const uint8_t> payload) {
  PacketWriter writer(send, packetSize, spid);
  writer.write(payload);
  writer.end();
}

}  // namespace standin::tds
