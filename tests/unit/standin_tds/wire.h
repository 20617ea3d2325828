#pragma once
// Small helpers for writing wire fixtures in the tests: hex text, packets, and login requests as clients send them.

#include "tds/bytes.h"

#include <string>
#include <string_view>

namespace wire {

using standin::tds::Bytes;

// Integrated security (fIntSecurity) beside FreeTDS's own option flags.
inline constexpr uint8_t IntegratedSecurity = 0x83;

// "04 01 00 2b" → bytes; spaces and line breaks are ignored.
inline Bytes hex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (const char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) high = v;
    else out.push_back(uint8_t(high << 4 | v)), high = -1;
  }
  return out;
}

inline Bytes utf16(std::string_view ascii) {
  Bytes out;
  for (const char c : ascii) out.push_back(uint8_t(c)), out.push_back(0);
  return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes frame(uint8_t type, uint8_t status, const Bytes& payload) {
  Bytes out{type, status, uint8_t((payload.size() + 8) >> 8), uint8_t(payload.size() + 8), 0, 0, 1, 0};
  return out + payload;
}

// A LOGIN7 payload laid out as FreeTDS lays it out (94-byte fixed part, strings after it, then the SSPI token; one
// of 64 KB or more has its length in cbSSPILong).
inline Bytes login7(uint32_t version, const std::string& user, const std::string& password,
                    const std::string& database = "", uint32_t packetSize = 4096, uint8_t optionFlags2 = 0x03,
                    const Bytes& sspi = {}) {
  using namespace standin::tds;
  const std::string fields[9] = {"host", user, password, "app", "127.0.0.1", "", "TDS-Library", "us_english",
                                 database};
  Bytes fixed;
  putU32(fixed, 0);  // length, patched below
  putU32(fixed, version);
  putU32(fixed, packetSize);
  putU32(fixed, 7);
  putU32(fixed, 1234);
  putU32(fixed, 0);
  fixed.insert(fixed.end(), {0xE0, optionFlags2, 0x00, 0x00});
  putU32(fixed, 0);
  putU32(fixed, 0x0409);
  Bytes strings;
  size_t offset = 94;
  const auto pair = [&](size_t bytes, size_t chars) {
    putU16(fixed, uint16_t(offset));
    putU16(fixed, uint16_t(chars));
    offset += bytes;
  };
  for (int i = 0; i < 9; ++i) {
    const std::u16string wide = toUtf16(fields[i]);
    Bytes text;
    putUtf16LE(text, wide);
    if (i == 2)
      for (auto& b : text) b = uint8_t(((b << 4) | (b >> 4)) ^ 0xA5);
    pair(text.size(), wide.size());
    strings = strings + text;
    if (i == 8) {
      fixed.insert(fixed.end(), 6, 0);  // ClientID
      const bool longSspi = sspi.size() >= 0xFFFF;
      pair(sspi.size(), longSspi ? 0xFFFF : sspi.size());  // SSPI, counted in bytes
      pair(0, 0);                                          // attach file
      pair(0, 0);                                          // change password
      putU32(fixed, longSspi ? uint32_t(sspi.size()) : 0);
    }
  }
  Bytes all = fixed + strings + sspi;
  for (int i = 0; i < 4; ++i) all[size_t(i)] = uint8_t(all.size() >> (8 * i));
  return all;
}

}  // namespace wire
