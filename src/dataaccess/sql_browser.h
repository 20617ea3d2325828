#pragma once
// The SQL Server Browser ([MC-SQLR], UDP 1434), which tells a client the TCP port of each instance of its machine:
// the requests the tool sends, the answers it reads, and asking one browser for one instance's port.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {

// Clients send to this port and no other.
inline constexpr std::uint16_t SqlBrowserPort = 1434;

struct BrowsedInstance {
  std::u16string serverName;
  std::u16string instanceName;
  std::u16string tcpPort;  // as the answer gives it; empty when it names none
  bool operator==(const BrowsedInstance&) const = default;
};

// CLNT_BCAST_EX (every server that hears it, all its instances) and CLNT_UCAST_EX (one server, all its instances).
std::string broadcastRequest();
std::string unicastRequest();
// CLNT_UCAST_INST: 0x04, the instance's name, 0x00. No value for a name the request cannot carry: empty, holding a
// NUL, or past the protocol's 32 bytes.
std::optional<std::string> instanceRequest(std::u16string_view instance);

// The instances an SVR_RESP datagram names, in its order; none for a datagram that is not one. An entry without a
// server or an instance name is left out, and so is one that gives its server, instance or port twice: which of
// the two it means cannot be told.
std::vector<BrowsedInstance> readBrowserAnswer(std::string_view datagram);

// The port that a datagram gives in answer to CLNT_UCAST_INST for the instance: an SVR_RESP of at most the 1,024
// bytes that answer may have, naming that instance (compared without regard to case, as SQL Server compares
// instance names) and no other, with a TCP port of 1 to 65535 in decimal digits. No value for any other datagram.
std::optional<std::uint16_t> instancePort(std::string_view datagram, std::u16string_view instance);

// The TCP port that the browser at host gives for the instance (instancePort), asked a few times within the time
// given. No value when no such answer came: the host has no such instance, no browser runs there, or UDP 1434 does
// not reach it.
std::optional<std::uint16_t> askInstancePort(std::u16string_view host, std::u16string_view instance,
                                             std::chrono::milliseconds within);

}  // namespace dataaccess
