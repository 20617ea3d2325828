#pragma once
// The server's side of TLS, set up once at start: its certificate and private key, read and checked against each
// other before the first client comes, so that a server that cannot encrypt never starts listening.

#include <openssl/types.h>

#include <filesystem>

namespace standin::tds {

// The ALPN name of TDS 8.0, which a strict client offers in its ClientHello.
inline constexpr char StrictProtocol[] = "tds/8.0";

class TlsContext {
 public:
  // certificate: PEM, the server's certificate first, then any intermediates; privateKey: PEM, not encrypted.
  // Throws std::runtime_error naming the file that cannot be read or used; the key's content is never shown.
  TlsContext(const std::filesystem::path& certificate, const std::filesystem::path& privateKey);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  SSL_CTX* get() const { return context_; }

 private:
  SSL_CTX* context_;
};

}  // namespace standin::tds
