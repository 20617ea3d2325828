#pragma once
// Constants of the TDS wire protocol that the stand-in speaks (versions 7.1 to 7.4), and the error type of this
// layer.

#include <cstdint>
#include <stdexcept>

namespace standin::tds {

// Input on the wire that breaks the protocol. It ends the connection it came on, never the server.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace packet {
constexpr uint8_t SqlBatch = 0x01;
constexpr uint8_t Rpc = 0x03;
constexpr uint8_t Reply = 0x04;
constexpr uint8_t Attention = 0x06;
constexpr uint8_t TransactionManager = 0x0E;
constexpr uint8_t Login7 = 0x10;
constexpr uint8_t Sspi = 0x11;  // a further GSS-API token of the client's during a Windows login
constexpr uint8_t Prelogin = 0x12;
}  // namespace packet

namespace status {
constexpr uint8_t EndOfMessage = 0x01;
constexpr uint8_t Ignore = 0x02;
}  // namespace status

namespace token {
constexpr uint8_t ReturnStatus = 0x79;
constexpr uint8_t ColMetadata = 0x81;
constexpr uint8_t Error = 0xAA;
constexpr uint8_t Info = 0xAB;
constexpr uint8_t LoginAck = 0xAD;
constexpr uint8_t Row = 0xD1;
constexpr uint8_t EnvChange = 0xE3;
constexpr uint8_t Sspi = 0xED;
constexpr uint8_t Done = 0xFD;
constexpr uint8_t DoneProc = 0xFE;
constexpr uint8_t DoneInProc = 0xFF;
}  // namespace token

namespace done {
constexpr uint16_t Final = 0x0000;
constexpr uint16_t More = 0x0001;
constexpr uint16_t Error = 0x0002;
constexpr uint16_t Count = 0x0010;
constexpr uint16_t Attention = 0x0020;
}  // namespace done

namespace envchange {
constexpr uint8_t Database = 1;
constexpr uint8_t Language = 2;
constexpr uint8_t PacketSize = 4;
constexpr uint8_t Collation = 7;
}  // namespace envchange

constexpr size_t HeaderSize = 8;
constexpr size_t DefaultPacketSize = 4096;
constexpr size_t MinPacketSize = 512;
constexpr size_t MaxPacketSize = 32767;

// The version as it travels in LOGIN7 and LOGINACK (read little-endian from LOGIN7: 7.4 is 0x74000004).
// Everything sent after LOGINACK is formatted for the version LOGINACK announced.
struct Version {
  uint32_t value = 0x74000004;

  // 7.2 brought 4-byte user types, 8-byte row counts, 4-byte line numbers and ALL_HEADERS in requests.
  bool atLeast72() const { return (value >> 24) >= 0x72; }
  bool operator==(const Version&) const = default;
};

constexpr Version Tds71{0x71000001};
constexpr Version Tds72{0x72090002};
constexpr Version Tds73A{0x730A0003};
constexpr Version Tds73B{0x730B0003};
constexpr Version Tds74{0x74000004};

// The version to answer a client with: its own when it is one of 7.1–7.4, else the nearest of those.
Version negotiateVersion(uint32_t requested);

}  // namespace standin::tds
