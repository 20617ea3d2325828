#pragma once
// SVR_RESP datagrams as a hostile machine of the network sends them to whoever asks its UDP 1434: any answer
// text, and a flood of answers packed with instances, each of its own name so that none is one already listed.

#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

// The most that one UDP datagram over IPv4 carries.
inline constexpr std::size_t LargestDatagram = 65507;

inline std::string svrResp(std::string_view data) {
  return std::string(1, '\x05') + char(data.size() & 0xff) + char(data.size() >> 8 & 0xff) + std::string(data);
}

// One answer of the flood: `entries` instances of the server FLOOD, named F followed by the counter (which goes on
// from one answer to the next), or as many as fill a datagram when entries is 0.
inline std::string floodAnswer(std::size_t& counter, std::size_t entries) {
  std::string data;
  for (std::size_t n = 0; entries == 0 || n < entries; ++n) {
    const std::string entry = "ServerName;FLOOD;InstanceName;F" + std::to_string(counter) + ";tcp;1433;;";
    if (3 + data.size() + entry.size() > LargestDatagram) break;
    data += entry;
    ++counter;
  }
  return svrResp(data);
}

}  // namespace testsupport
