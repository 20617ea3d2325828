#include "tds/tls_channel.h"

#include "tds/tls_errors.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <string>

namespace standin::tds {

TlsChannel::TlsChannel(const TlsContext& context, bool strict) {
  ERR_clear_error();
  ssl_ = SSL_new(context.get());
  if (!ssl_) throw ProtocolError("cannot start TLS: " + drainTlsErrors());
  incoming_ = BIO_new(BIO_s_mem());
  outgoing_ = BIO_new(BIO_s_mem());
  if (!incoming_ || !outgoing_) {
    BIO_free(incoming_);
    BIO_free(outgoing_);
    SSL_free(ssl_);
    throw ProtocolError("cannot start TLS: " + drainTlsErrors());
  }
  SSL_set_bio(ssl_, incoming_, outgoing_);
  SSL_set_accept_state(ssl_);
  if (!strict) SSL_set_max_proto_version(ssl_, TLS1_2_VERSION);
}

TlsChannel::~TlsChannel() { SSL_free(ssl_); }

void TlsChannel::receive(std::span<const uint8_t> records) {
  while (!records.empty()) {
    size_t written = 0;
    if (BIO_write_ex(incoming_, records.data(), records.size(), &written) != 1)
      throw ProtocolError("cannot buffer TLS records: " + drainTlsErrors());
    records = records.subspan(written);
  }
}

bool TlsChannel::handshake() {
  ERR_clear_error();
  const int result = SSL_do_handshake(ssl_);
  if (result == 1) return true;
  if (SSL_get_error(ssl_, result) == SSL_ERROR_WANT_READ) return false;
  fail("TLS handshake", result);
}

bool TlsChannel::handshakeDone() const { return SSL_is_init_finished(ssl_) == 1; }

Bytes TlsChannel::read() {
  Bytes data;
  while (!closed_) {
    uint8_t buffer[16 * 1024];
    size_t got = 0;
    ERR_clear_error();
    const int result = SSL_read_ex(ssl_, buffer, sizeof buffer, &got);
    if (result == 1) {
      data.insert(data.end(), buffer, buffer + got);
      continue;
    }
    switch (SSL_get_error(ssl_, result)) {
      case SSL_ERROR_WANT_READ: return data;
      case SSL_ERROR_ZERO_RETURN: closed_ = true; return data;
      default: fail(handshakeDone() ? "reading TLS" : "TLS handshake", result);
    }
  }
  return data;
}

void TlsChannel::write(std::span<const uint8_t> data) {
  if (data.empty()) return;
  size_t written = 0;
  ERR_clear_error();
  const int result = SSL_write_ex(ssl_, data.data(), data.size(), &written);
  if (result != 1) fail("writing TLS", result);
}

void TlsChannel::close() {
  ERR_clear_error();
  // 0: the alert is written and the client's own is not awaited, as a server that closes the socket next does.
  if (SSL_shutdown(ssl_) < 0) fail("ending TLS", -1);
}

Bytes TlsChannel::output() {
  Bytes records(BIO_ctrl_pending(outgoing_));
  size_t got = 0;
  if (!records.empty() && BIO_read_ex(outgoing_, records.data(), records.size(), &got) != 1) got = 0;
  records.resize(got);
  return records;
}

std::string TlsChannel::selectedProtocol() const {
  const unsigned char* name = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(ssl_, &name, &length);
  return name ? std::string(reinterpret_cast<const char*>(name), length) : std::string();
}

void TlsChannel::fail(const char* step, int result) {
  const int error = SSL_get_error(ssl_, result);
  const std::string reasons = drainTlsErrors();
  throw ProtocolError(std::string(step) + " failed (" +
                      (error == SSL_ERROR_SSL ? reasons : "OpenSSL error " + std::to_string(error)) + ")");
}

}  // namespace standin::tds
