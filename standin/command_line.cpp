#include "command_line.h"

#include "tds/protocol.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

namespace standin {
namespace {

bool isClock(const std::string& s) {
  // YYYY-MM-DD hh:mm:ss
  static constexpr char shape[] = "dddd-dd-dd dd:dd:dd";
  if (s.size() != sizeof shape - 1) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'd' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != shape[i]) return false;
  }
  const auto field = [&](size_t at) { return std::atoi(s.substr(at, 2).c_str()); };
  const int month = field(5), day = field(8), hour = field(11), minute = field(14), second = field(17);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 59;
}

std::pair<std::string, double> parseDelay(const std::string& s) {
  static const std::set<std::string> kinds = {"backup", "shrink", "alter"};
  const auto eq = s.find('=');
  if (eq == std::string::npos) throw UsageError("--delay wants KIND=SECONDS, not " + s);
  const std::string kind = s.substr(0, eq);
  if (!kinds.contains(kind)) throw UsageError("--delay: unknown kind " + kind + " (backup, shrink or alter)");
  const std::string number = s.substr(eq + 1);
  char* end = nullptr;
  const double seconds = std::strtod(number.c_str(), &end);
  if (number.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0)
    throw UsageError("--delay: not a number of seconds: " + number);
  return {kind, seconds};
}

uint16_t parsePort(const std::string& s) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || value > 65535) throw UsageError("--port: not a port: " + s);
  return uint16_t(value);
}

size_t parsePacketSize(const std::string& s) {
  size_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || value < tds::MinPacketSize || value > tds::MaxPacketSize)
    throw UsageError("--packet-size: not a size from 512 to 32767: " + s);
  return value;
}

int parseBatchNumber(const std::string& s) {
  int value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || value < 1)
    throw UsageError("--close-at-batch: not a batch number from 1: " + s);
  return value;
}

std::string parseListenAddress(const std::string& s) {
  in6_addr address{};
  if (::inet_pton(AF_INET, s.c_str(), &address) != 1 && ::inet_pton(AF_INET6, s.c_str(), &address) != 1)
    throw UsageError("--listen: not an IPv4 or IPv6 address: " + s);
  return s;
}

// SQL Server's rule for an instance name: up to 16 letters, digits, "_", "$" or "#", beginning with a letter or
// "_". It is the name clients give after the host's backslash and that the server reports as its own.
std::string parseInstanceName(const std::string& s) {
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto fits = [&](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#'; };
  if (s.empty() || s.size() > 16 || !(isLetter(s[0]) || s[0] == '_') || !std::all_of(s.begin(), s.end(), fits))
    throw UsageError("--instance: not an instance name (up to 16 letters, digits, _, $ or #): " + s);
  return s;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  static const std::set<std::string> flags = {"--force-encryption", "--no-encryption", "--strict", "--hadr"};
  static const std::set<std::string> withValue = {
      "--state",       "--listen",      "--port",        "--instance",    "--seed",
      "--clock",       "--delay",       "--packet-size", "--login-fault", "--close-at-batch",
      "--collation",   "--certificate", "--private-key", "--keytab",      "--domain"};
  CommandLine line;
  bool haveState = false;
  bool forced = false;
  bool unencrypted = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (flags.contains(option)) {
      if (option == "--force-encryption") forced = true;
      else if (option == "--no-encryption") unencrypted = true;
      else if (option == "--hadr") line.server.hadrEnabled = true;
      else line.strict = true;
      continue;
    }
    if (!withValue.contains(option)) throw UsageError("unknown argument " + option);
    if (i + 1 == args.size()) throw UsageError(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--state") {
      if (value.empty()) throw UsageError("--state needs a folder");
      line.server.stateDir = value;
      haveState = true;
    } else if (option == "--listen") {
      line.listenAddress = parseListenAddress(value);
    } else if (option == "--port") {
      line.port = parsePort(value);
    } else if (option == "--instance") {
      line.server.instanceName = parseInstanceName(value);
    } else if (option == "--packet-size") {
      line.packetSize = parsePacketSize(value);
    } else if (option == "--login-fault") {
      if (value == "close") line.loginFault = tds::LoginFault::Close;
      else if (value == "silent") line.loginFault = tds::LoginFault::Silent;
      else throw UsageError("--login-fault: close or silent, not " + value);
    } else if (option == "--close-at-batch") {
      line.closeAtBatch = parseBatchNumber(value);
    } else if (option == "--collation") {
      if (value != "ci" && value != "cs") throw UsageError("--collation: ci or cs, not " + value);
      line.caseSensitive = value == "cs";
    } else if (option == "--seed") {
      if (value != "demo") throw UsageError("--seed: the only seed is demo");
      line.server.seedDemo = true;
    } else if (option == "--clock") {
      if (!isClock(value)) throw UsageError("--clock wants \"YYYY-MM-DD hh:mm:ss\", not " + value);
      line.server.clock = value;
    } else if (option == "--keytab") {
      if (value.empty()) throw UsageError("--keytab needs a file");
      line.keytab = value;
    } else if (option == "--domain") {
      if (value.empty() || value.find('\\') != std::string::npos)
        throw UsageError("--domain: a domain name without a backslash, not " + value);
      line.domain = value;
    } else if (option == "--certificate" || option == "--private-key") {
      if (value.empty()) throw UsageError(option + " needs a file");
      (option == "--certificate" ? line.certificate : line.privateKey) = value;
    } else {
      const auto [kind, seconds] = parseDelay(value);
      line.server.delays[kind] = seconds;
    }
  }
  if (!haveState) throw UsageError("--state DIR is required");
  if (line.certificate.empty() != line.privateKey.empty())
    throw UsageError("--certificate and --private-key go together");
  if (unencrypted && (forced || line.strict || !line.certificate.empty()))
    throw UsageError("--no-encryption leaves no TLS for --force-encryption, --strict or a certificate");
  if (!line.domain.empty() && line.keytab.empty()) throw UsageError("--domain names Windows logins, which need --keytab");
  if (forced) line.encryption = tds::EncryptionMode::Forced;
  if (unencrypted) line.encryption = tds::EncryptionMode::Unavailable;
  return line;
}

std::string usage() {
  return "usage: standin --state DIR [--listen ADDRESS] [--port N] [--instance NAME] [--seed demo]\n"
         "               [--clock \"YYYY-MM-DD hh:mm:ss\"] [--delay KIND=SECONDS]...\n"
         "               [--packet-size N] [--login-fault close|silent] [--close-at-batch N] [--collation ci|cs]\n"
         "               [--force-encryption | --no-encryption] [--strict] [--certificate FILE --private-key FILE]\n"
         "               [--keytab FILE [--domain NAME]] [--hadr]\n"
         "  KIND is backup, shrink or alter; --listen is the address to bind (default 127.0.0.1);\n"
         "  --port 0 (the default) takes a free port;\n"
         "  --instance makes the server the named instance NAME (@@SERVERNAME HOST\\NAME); without it, the default\n"
         "  instance; clients find a named instance's port through standin-browser;\n"
         "  --packet-size makes the server announce N bytes (512-32767) whatever size a client asks for;\n"
         "  --login-fault makes the server close the connection when a login arrives, or never answer it;\n"
         "  --close-at-batch N makes it end each connection cleanly (TLS close_notify, then the close) when its Nth\n"
         "  batch arrives, that batch journaled and not run;\n"
         "  --collation cs compares names and texts case-sensitively (ci, the default: case-insensitively);\n"
         "  encryption as SQL Server's: by default TLS when a client asks for it, else the login alone inside TLS\n"
         "  unless the client has no TLS; --force-encryption puts every connection inside TLS and refuses a client\n"
         "  without it; --no-encryption tells every client that the server has no TLS;\n"
         "  --strict also takes TDS 8.0 connections, inside TLS from the first byte (ALPN tds/8.0);\n"
         "  --certificate and --private-key (PEM) replace the self-signed certificate the server makes in DIR on its\n"
         "  first start (tls-certificate.pem, tls-private-key.pem) and uses on every later one;\n"
         "  --keytab takes Windows logins over Kerberos with the keys of MSSQLSvc/HOST:PORT@REALM in FILE (read at\n"
         "  each login); user@REALM is the login DOMAIN\\user, DOMAIN the realm's first label unless --domain NAME;\n"
         "  --hadr enables Always On availability groups (SERVERPROPERTY('IsHadrEnabled') 1)\n";
}

}  // namespace standin
