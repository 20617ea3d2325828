// Feeds arbitrary bytes to the stand-in's TDS readers as a client's byte stream, without a socket: the packets are
// gathered into messages, and each message goes to the reader of its type (PRELOGIN with the encryption answer in
// each server mode, LOGIN7 with the SSPI token of a Windows login, SQL batch, RPC). The tokens themselves are
// MIT Kerberos's to read; what this server does with the names that come out of them is read here too.
// Bad input may only be refused with a ProtocolError, and the messages may not depend on how the bytes arrive.

#include "kerberos/principal.h"
#include "tds/encryption.h"
#include "tds/login7.h"
#include "tds/packet.h"
#include "tds/prelogin.h"
#include "tds/requests.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace standin::tds;

constexpr size_t MaxMessage = 64 * 1024;

struct Assembled {
  std::vector<ClientMessage> messages;
  bool refused = false;  // a framing fault ended the stream
};

// The messages of a stream fed in pieces of the given size, up to the first framing fault.
Assembled assemble(std::span<const uint8_t> stream, size_t piece) {
  MessageAssembler in(MaxMessage);
  Assembled out;
  try {
    for (size_t at = 0; at < stream.size(); at += piece) {
      in.feed(stream.subspan(at, std::min(piece, stream.size() - at)));
      while (auto message = in.next()) out.messages.push_back(std::move(*message));
    }
  } catch (const ProtocolError&) {
    out.refused = true;
  }
  return out;
}

// A token's bytes taken as the principal's name GSS-API gives for it: what the login's name is made of.
void readAsPrincipal(std::span<const uint8_t> bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const auto principal = standin::kerberos::parsePrincipal(text);
  standin::kerberos::windowsLoginName(principal, {"MSSQLSvc/h:1433", principal.realm}, "");
}

void read(const ClientMessage& message) {
  try {
    switch (message.type) {
      case packet::Prelogin: {
        const PreloginRequest request = readPrelogin(message.payload);
        for (const auto mode : {EncryptionMode::Available, EncryptionMode::Forced, EncryptionMode::Unavailable})
          preloginReply(answerEncryption(mode, request.encryption).value);
        break;
      }
      case packet::Login7: {
        const LoginRequest login = parseLogin7(message.payload);
        negotiateVersion(login.version);
        if (!login.integratedSecurity && !login.sspi.empty()) std::abort();
        if (login.sspi.size() > message.payload.size()) std::abort();
        readAsPrincipal(login.sspi);
        break;
      }
      case packet::Sspi:
        readAsPrincipal(message.payload);
        break;
      case packet::SqlBatch:
        for (const Version version : {Tds71, Tds74}) batchText(message.payload, version);
        break;
      case packet::Rpc:
        for (const Version version : {Tds71, Tds74}) rpcProcedure(message.payload, version);
        break;
    }
  } catch (const ProtocolError&) {
  }
}

bool same(const Assembled& a, const Assembled& b) {
  if (a.refused != b.refused || a.messages.size() != b.messages.size()) return false;
  for (size_t i = 0; i < a.messages.size(); ++i)
    if (a.messages[i].type != b.messages[i].type || a.messages[i].payload != b.messages[i].payload) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> stream(data, size);
  const Assembled whole = assemble(stream, std::max<size_t>(size, 1));
  for (const auto& message : whole.messages) read(message);
  if (!same(whole, assemble(stream, 1))) {
    std::fprintf(stderr, "the messages depend on how the bytes arrive\n");
    std::abort();
  }
  return 0;
}
