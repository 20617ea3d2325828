#include "tds/login7.h"

namespace standin::tds {
namespace {

constexpr size_t FixedPart = 86;  // 7.2 adds 8 more bytes: the change-password field and cbSSPILong
constexpr size_t FixedPart72 = 94;
constexpr uint8_t IntegratedSecurityFlag = 0x80;  // OptionFlags2
constexpr size_t SspiField = 78;
constexpr size_t SspiLongField = 90;
// cbSSPI at its largest says that cbSSPILong holds the length.
constexpr uint16_t SspiLengthInLongField = 0xFFFF;

// An (offset, length in characters) pair of the fixed part, pointing into the message.
std::span<const uint8_t> field(std::span<const uint8_t> payload, size_t at) {
  ByteReader pair(payload);
  pair.seek(at);
  const uint16_t offset = pair.u16();
  const uint16_t chars = pair.u16();
  ByteReader text(payload);
  text.seek(offset);
  return text.take(size_t(chars) * 2);
}

std::string text(std::span<const uint8_t> payload, size_t at) { return toUtf8(fromUtf16LE(field(payload, at))); }

// ibSSPI and cbSSPI count bytes, not characters; a token of 64 KB or more gives its length in cbSSPILong (7.2+).
Bytes sspiToken(std::span<const uint8_t> payload, bool from72) {
  ByteReader pair(payload);
  pair.seek(SspiField);
  const uint16_t offset = pair.u16();
  size_t length = pair.u16();
  if (length == SspiLengthInLongField && from72 && payload.size() >= FixedPart72) {
    pair.seek(SspiLongField);
    length = pair.u32();
  }
  ByteReader token(payload);
  token.seek(offset);
  const auto bytes = token.take(length);
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

Bytes decodePassword(std::span<const uint8_t> obfuscated) {
  Bytes plain;
  plain.reserve(obfuscated.size());
  for (const uint8_t b : obfuscated) {
    const uint8_t x = b ^ 0xA5;
    plain.push_back(uint8_t((x << 4) | (x >> 4)));
  }
  return plain;
}

LoginRequest parseLogin7(std::span<const uint8_t> payload) {
  ByteReader in(payload);
  const uint32_t declared = in.u32();
  if (declared > payload.size() || declared < FixedPart) throw ProtocolError("LOGIN7 of a wrong length");
  payload = payload.first(declared);
  LoginRequest login;
  login.version = in.u32();
  login.packetSize = in.u32();
  in.u32();  // the client library's version
  login.processId = in.u32();
  in.seek(25);
  login.integratedSecurity = (in.u8() & IntegratedSecurityFlag) != 0;
  login.userName = text(payload, 40);
  login.password = toUtf8(fromUtf16LE(decodePassword(field(payload, 44))));
  login.hostName = text(payload, 36);
  login.appName = text(payload, 48);
  login.clientInterface = text(payload, 60);
  login.database = text(payload, 68);
  if (login.integratedSecurity) login.sspi = sspiToken(payload, (login.version >> 24) >= 0x72);
  return login;
}

}  // namespace standin::tds
