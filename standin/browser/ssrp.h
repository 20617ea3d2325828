#pragma once
// The SQL Server Resolution Protocol as the browser service speaks it ([MC-SQLR]): the requests it reads from a
// datagram and the SVR_RESP answers it writes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/product.h"

namespace standin::browser {

// What the stand-in reports as its version, as SERVERPROPERTY('ProductVersion') does.
inline constexpr const char* ServerVersion = product::Version;

// [MC-SQLR] 2.2.2: the instance name of CLNT_UCAST_INST is at most 32 bytes, and so the longest worth serving.
inline constexpr size_t LongestInstanceName = 32;

struct Instance {
  std::string name;
  uint16_t port = 0;
  bool operator==(const Instance&) const = default;
};

struct Request {
  enum class Kind {
    BroadcastEx,       // CLNT_BCAST_EX, 0x02: every instance of every server that hears it
    UnicastEx,         // CLNT_UCAST_EX, 0x03: every instance of this server
    UnicastInstance,   // CLNT_UCAST_INST, 0x04 NAME 0x00: one instance
  };
  Kind kind;
  std::string instance = {};  // UnicastInstance only
  bool operator==(const Request&) const = default;
};

// Instance names compare without regard to case, as SQL Server compares them.
bool sameInstanceName(const std::string& left, const std::string& right);

// No value for a datagram that is not one of the three requests, whole and alone: those are dropped unanswered.
std::optional<Request> parseRequest(std::span<const uint8_t> datagram);

// One instance's entry of RESP_DATA:
// "ServerName;HOST;InstanceName;NAME;IsClustered;No;Version;15.0.2000.5;tcp;PORT;;".
std::string instanceEntry(const std::string& serverName, const Instance& instance);

// The SVR_RESP datagram for the request: 0x05, the size of RESP_DATA (2 bytes, little-endian), RESP_DATA. No value
// when the browser stays silent: an instance it does not have, or nothing that fits the protocol's limit (1,024 bytes of RESP_DATA for one instance,
// 65,535 for all), which the entries are kept within whole.
std::optional<std::vector<uint8_t>> answer(const Request& request, const std::string& serverName,
                                           const std::vector<Instance>& instances);

}  // namespace standin::browser
