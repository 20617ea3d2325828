#include "tds/prelogin.h"

#include "engine/core/product.h"

namespace standin::tds {
namespace {

constexpr uint8_t Terminator = 0xFF;
constexpr uint8_t EncryptionOption = 0x01;

}  // namespace

PreloginRequest readPrelogin(std::span<const uint8_t> payload) {
  ByteReader in(payload);
  PreloginRequest request;
  // A table that runs off the end of the message fails in the reader.
  for (;;) {
    const uint8_t option = in.u8();
    if (option == Terminator) return request;
    const uint16_t offset = in.u16BE();
    const uint16_t length = in.u16BE();
    if (size_t(offset) + length > payload.size()) throw ProtocolError("PRELOGIN option outside its message");
    if (option == EncryptionOption) {
      if (length != 1) throw ProtocolError("PRELOGIN encryption option of " + std::to_string(length) + " bytes");
      request.encryption = payload[offset];
    }
  }
}

Bytes preloginReply(uint8_t encryption) {
  // VERSION, ENCRYPTION, INSTOPT, THREADID (empty), MARS; offsets count from the start of the payload.
  return {0x00, 0x00, 0x1A, 0x00, 0x06,  //
          0x01, 0x00, 0x20, 0x00, 0x01,  //
          0x02, 0x00, 0x21, 0x00, 0x01,  //
          0x03, 0x00, 0x22, 0x00, 0x00,  //
          0x04, 0x00, 0x22, 0x00, 0x01,  //
          Terminator,
          product::Major, product::Minor, uint8_t(product::Build >> 8), uint8_t(product::Build & 0xFF), 0x00, 0x00,
          encryption,
          0x00,    // the instance name matched
          0x00};   // no MARS
}

}  // namespace standin::tds
