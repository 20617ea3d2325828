#include "tds/bytes.h"

namespace standin::tds {

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = uint8_t(utf8[i]);
    char32_t cp = 0xFFFD;
    size_t extra = 0;
    char32_t min = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3, min = 0x10000;
    }
    size_t used = 1;
    if (extra > 0) {
      bool ok = i + extra < utf8.size();
      for (size_t k = 1; ok && k <= extra; ++k) {
        const auto c = uint8_t(utf8[i + k]);
        if ((c & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (c & 0x3F);
      }
      if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) used = 1 + extra;
      else cp = 0xFFFD;
    } else if (b >= 0x80) {
      cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += used;
  }
  return out;
}

std::string toUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string fromUtf16LE(std::span<const uint8_t> bytes) {
  if (bytes.size() % 2 != 0) throw ProtocolError("UTF-16 text with an odd number of bytes");
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return out;
}

void putUtf16LE(Bytes& out, std::u16string_view text) {
  for (const char16_t c : text) putU16(out, uint16_t(c));
}

void ByteReader::need(size_t count) const {
  if (count > remaining()) throw ProtocolError("message ends too early");
}

void ByteReader::seek(size_t offset) {
  if (offset > data_.size()) throw ProtocolError("offset beyond the end of the message");
  offset_ = offset;
}

void ByteReader::skip(size_t count) {
  need(count);
  offset_ += count;
}

uint8_t ByteReader::u8() {
  need(1);
  return data_[offset_++];
}

uint16_t ByteReader::u16() {
  need(2);
  const uint16_t v = uint16_t(data_[offset_] | (data_[offset_ + 1] << 8));
  offset_ += 2;
  return v;
}

uint16_t ByteReader::u16BE() {
  need(2);
  const uint16_t v = uint16_t((data_[offset_] << 8) | data_[offset_ + 1]);
  offset_ += 2;
  return v;
}

uint32_t ByteReader::u32() {
  need(4);
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_[offset_ + i];
  offset_ += 4;
  return v;
}

std::span<const uint8_t> ByteReader::take(size_t count) {
  need(count);
  const auto part = data_.subspan(offset_, count);
  offset_ += count;
  return part;
}

}  // namespace standin::tds
