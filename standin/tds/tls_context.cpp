#include "tds/tls_context.h"

#include "tds/tls_errors.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace standin::tds {
namespace {

[[noreturn]] void failTls(const std::string& what) { throw std::runtime_error(what + ": " + drainTlsErrors()); }

// OpenSSL's own password callback reads the terminal; a key that wants a passphrase must fail instead.
int noPassphrase(char*, int, int, void*) { return 0; }

// Offers TDS 8.0 to a client that asks for it; a client that names other protocols only gets none.
int selectProtocol(SSL*, const unsigned char** chosen, unsigned char* chosenLength, const unsigned char* offered,
                   unsigned int offeredLength, void*) {
  constexpr std::string_view wanted = StrictProtocol;
  for (unsigned int at = 0; at < offeredLength;) {
    const unsigned int length = offered[at];
    if (at + 1 + length > offeredLength) break;
    if (std::string_view(reinterpret_cast<const char*>(offered + at + 1), length) == wanted) {
      *chosen = offered + at + 1;
      *chosenLength = static_cast<unsigned char>(length);
      return SSL_TLSEXT_ERR_OK;
    }
    at += 1 + length;
  }
  return SSL_TLSEXT_ERR_NOACK;
}

// fopen's reason for a file that cannot be read, which OpenSSL's messages bury.
void checkReadable(const std::filesystem::path& file, const char* what) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) throw std::runtime_error(std::string("cannot read the ") + what + " " + file.string() + ": " +
                                   std::strerror(errno));
  std::fclose(f);
}

}  // namespace

TlsContext::TlsContext(const std::filesystem::path& certificate, const std::filesystem::path& privateKey)
    : context_(SSL_CTX_new(TLS_server_method())) {
  ERR_clear_error();
  if (!context_) failTls("cannot set up TLS");
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> owner(context_, SSL_CTX_free);
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  // Every connection makes a full handshake: no session is kept or ticketed for a client to resume.
  SSL_CTX_set_num_tickets(context_, 0);
  SSL_CTX_set_options(context_, SSL_OP_NO_TICKET);
  SSL_CTX_set_session_cache_mode(context_, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_alpn_select_cb(context_, selectProtocol, nullptr);
  SSL_CTX_set_default_passwd_cb(context_, noPassphrase);

  checkReadable(certificate, "certificate");
  if (SSL_CTX_use_certificate_chain_file(context_, certificate.c_str()) != 1)
    failTls("cannot use the certificate " + certificate.string());

  checkReadable(privateKey, "private key");
  std::unique_ptr<BIO, decltype(&BIO_free)> keyFile(BIO_new_file(privateKey.c_str(), "r"), BIO_free);
  if (!keyFile) failTls("cannot read the private key " + privateKey.string());
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(keyFile.get(), nullptr, noPassphrase, nullptr), EVP_PKEY_free);
  if (!key) failTls("cannot use the private key " + privateKey.string() + " (a PEM key without a passphrase)");
  if (X509_check_private_key(SSL_CTX_get0_certificate(context_), key.get()) != 1) {
    ERR_clear_error();
    throw std::runtime_error("the private key " + privateKey.string() + " does not match the certificate " +
                             certificate.string());
  }
  if (SSL_CTX_use_PrivateKey(context_, key.get()) != 1) failTls("cannot use the private key " + privateKey.string());
  owner.release();
}

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

}  // namespace standin::tds
