#pragma once
// Little helpers for composing and reading the byte layouts of TDS: fixed-width integers in either byte order,
// UTF-16LE text, and a bounded reader that refuses to run past its input.

#include "tds/protocol.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace standin::tds {

using Bytes = std::vector<uint8_t>;

inline void putU8(Bytes& out, uint8_t value) { out.push_back(value); }
inline void putU16(Bytes& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}
inline void putU16BE(Bytes& out, uint16_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}
inline void putU32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
inline void putU32BE(Bytes& out, uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}
inline void putU64(Bytes& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
// Overwrites a 2-byte little-endian length reserved earlier at offset.
inline void patchU16(Bytes& out, size_t offset, uint16_t value) {
  out[offset] = uint8_t(value);
  out[offset + 1] = uint8_t(value >> 8);
}

// UTF-8 ⇄ UTF-16. Malformed input becomes U+FFFD rather than failing: text is data, not protocol.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);
// Reads UTF-16LE bytes (an odd trailing byte is a ProtocolError).
std::u16string fromUtf16LE(std::span<const uint8_t> bytes);
void putUtf16LE(Bytes& out, std::u16string_view text);

// Reads fixed-width fields from a message; every read past the end is a ProtocolError.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
  size_t offset() const { return offset_; }
  size_t remaining() const { return data_.size() - offset_; }
  void seek(size_t offset);
  void skip(size_t count);
  uint8_t u8();
  uint16_t u16();
  uint16_t u16BE();
  uint32_t u32();
  std::span<const uint8_t> take(size_t count);

 private:
  void need(size_t count) const;
  std::span<const uint8_t> data_;
  size_t offset_ = 0;
};

}  // namespace standin::tds
