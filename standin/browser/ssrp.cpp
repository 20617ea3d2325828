#include "browser/ssrp.h"

#include <algorithm>

namespace standin::browser {
namespace {

constexpr uint8_t BroadcastEx = 0x02;
constexpr uint8_t UnicastEx = 0x03;
constexpr uint8_t UnicastInstance = 0x04;
constexpr uint8_t ServerResponse = 0x05;
// [MC-SQLR] 2.2.5: RESP_DATA's limits.
constexpr size_t LongestInstanceAnswer = 1024;
constexpr size_t LongestListAnswer = 65535;

std::vector<uint8_t> response(const std::string& data) {
  std::vector<uint8_t> bytes(3 + data.size());
  bytes[0] = ServerResponse;
  bytes[1] = uint8_t(data.size() & 0xff);
  bytes[2] = uint8_t(data.size() >> 8);
  std::copy(data.begin(), data.end(), bytes.begin() + 3);
  return bytes;
}

}  // namespace

bool sameInstanceName(const std::string& left, const std::string& right) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<Request> parseRequest(std::span<const uint8_t> datagram) {
  if (datagram.size() == 1 && datagram[0] == BroadcastEx) return Request{Request::Kind::BroadcastEx};
  if (datagram.size() == 1 && datagram[0] == UnicastEx) return Request{Request::Kind::UnicastEx};
  if (datagram.size() < 3 || datagram[0] != UnicastInstance || datagram.back() != 0) return std::nullopt;
  const auto name = datagram.subspan(1, datagram.size() - 2);
  if (name.size() > LongestInstanceName || std::find(name.begin(), name.end(), 0) != name.end()) return std::nullopt;
  return Request{Request::Kind::UnicastInstance, std::string(name.begin(), name.end())};
}

std::string instanceEntry(const std::string& serverName, const Instance& instance) {
  return "ServerName;" + serverName + ";InstanceName;" + instance.name + ";IsClustered;No;Version;" +
         ServerVersion + ";tcp;" + std::to_string(instance.port) + ";;";
}

std::optional<std::vector<uint8_t>> answer(const Request& request, const std::string& serverName,
                                           const std::vector<Instance>& instances) {
  if (request.kind == Request::Kind::UnicastInstance) {
    const auto found = std::find_if(instances.begin(), instances.end(),
                                    [&](const Instance& i) { return sameInstanceName(i.name, request.instance); });
    if (found == instances.end()) return std::nullopt;
    const std::string entry = instanceEntry(serverName, *found);
    if (entry.size() > LongestInstanceAnswer) return std::nullopt;
    return response(entry);
  }
  std::string data;
  for (const Instance& instance : instances) {
    const std::string entry = instanceEntry(serverName, instance);
    if (data.size() + entry.size() <= LongestListAnswer) data += entry;
  }
  if (data.empty()) return std::nullopt;
  return response(data);
}

}  // namespace standin::browser
