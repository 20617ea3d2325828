#include "dataaccess/encryption_probe.h"

#include "text/unicode.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace dataaccess {
namespace {

using Clock = std::chrono::steady_clock;

// The PRELOGIN exchange, as [MS-TDS] 2.2.6.5 has it.
constexpr std::uint8_t PacketPrelogin = 0x12;
constexpr std::uint8_t PacketReply = 0x04;
constexpr std::uint8_t StatusEndOfMessage = 0x01;
constexpr int HeaderSize = 8;
constexpr int LargestOutgoingPayload = 4096 - HeaderSize;
constexpr std::uint8_t OptionVersion = 0x00;
constexpr std::uint8_t OptionEncryption = 0x01;
constexpr std::uint8_t OptionInstance = 0x02;
constexpr std::uint8_t OptionThreadId = 0x03;
constexpr std::uint8_t OptionsEnd = 0xff;
constexpr std::uint8_t EncryptOn = 0x01;
constexpr std::uint8_t EncryptNotSupported = 0x02;
// A TLS handshake takes two or three flights each way; a server that keeps it going longer is not answered.
constexpr int HandshakeRounds = 8;
// Packets in one message: a certificate chain fits in a few.
constexpr int LongestMessage = 64;

int readBigEndian16(std::string_view bytes, size_t at) {
  return (std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]);
}

void appendBigEndian16(std::string& bytes, int value) {
  bytes += char((value >> 8) & 0xff);
  bytes += char(value & 0xff);
}

std::string packet(std::uint8_t type, std::string_view payload, bool last) {
  std::string bytes;
  bytes += char(type);
  bytes += char(last ? StatusEndOfMessage : 0);
  appendBigEndian16(bytes, int(payload.size()) + HeaderSize);
  bytes += std::string(4, '\0');  // SPID, packet number, window
  bytes += payload;
  return bytes;
}

// The options FreeTDS sends, with encryption asked for; the instance as FreeTDS names it, since a server checks it.
std::string preloginRequest(std::u16string_view instance) {
  const std::string name = text::toLatin1(instance.empty() ? u"MSSQLServer" : instance) + '\0';
  const std::string data[] = {std::string(6, '\0'), std::string(1, char(EncryptOn)), name, std::string(4, '\0')};
  const std::uint8_t tokens[] = {OptionVersion, OptionEncryption, OptionInstance, OptionThreadId};
  std::string table;
  std::string values;
  int offset = int(std::size(tokens)) * 5 + 1;
  for (size_t i = 0; i < std::size(tokens); ++i) {
    table += char(tokens[i]);
    appendBigEndian16(table, offset + int(values.size()));
    appendBigEndian16(table, int(data[i].size()));
    values += data[i];
  }
  return table + char(OptionsEnd) + values;
}

struct Packet {
  std::uint8_t type = 0;
  std::string payload;
};

// A TCP connection to the server on which every wait ends at one deadline.
class Connection {
 public:
  Connection(std::u16string_view host, std::u16string_view port, Clock::time_point deadline) : deadline_(deadline) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text::toUtf8(host).c_str(), text::toLatin1(port).c_str(), &hints, &found) != 0) return;
    for (const addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      if ((::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) && connected(fd)) {
        fd_ = fd;
      } else {
        ::close(fd);
      }
    }
    freeaddrinfo(found);
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool isOpen() const { return fd_ >= 0; }

  bool send(std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
      if (!wait(fd_, POLLOUT)) return false;
      const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (sent <= 0) return false;
      done += size_t(sent);
    }
    return true;
  }

  // The packets up to the one that ends the message, their payloads joined.
  std::optional<Packet> readMessage() {
    Packet message;
    for (int packets = 0; packets < LongestMessage; ++packets) {
      std::string header;
      if (!read(header, HeaderSize)) return std::nullopt;
      const int length = readBigEndian16(header, 2);
      std::string payload;
      if (length < HeaderSize || !read(payload, length - HeaderSize)) return std::nullopt;
      message.type = std::uint8_t(header[0]);
      message.payload += payload;
      if (header[1] & StatusEndOfMessage) return message;
    }
    return std::nullopt;
  }

 private:
  bool wait(int fd, short events) const {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd, events, 0};
      const int ready = ::poll(&p, 1, int(std::min<long long>(left, 60000)));
      // An error or a hang-up shows in the call that follows.
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  bool connected(int fd) const {
    if (!wait(fd, POLLOUT)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }

  bool read(std::string& into, int count) {
    into.resize(size_t(count));
    for (int done = 0; done < count;) {
      if (!wait(fd_, POLLIN)) return false;
      const ssize_t got = ::recv(fd_, into.data() + done, size_t(count - done), 0);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) return false;
      done += int(got);
    }
    return true;
  }

  Clock::time_point deadline_;
  int fd_ = -1;
};

struct SslFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  void operator()(SSL* ssl) const { SSL_free(ssl); }
  void operator()(BIO* bio) const { BIO_free(bio); }
  void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};

bool isIpAddress(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// OpenSSL escapes the C0 controls of a name; those of C1 (U+0080 to U+009F) it leaves as they are with the other
// characters past ASCII, so the text is escaped once more.
std::u16string nameText(const X509_NAME* name) {
  const std::unique_ptr<BIO, SslFree> bio(BIO_new(BIO_s_mem()));
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return escapedCertificateText(text::fromUtf8(std::string_view(data, size_t(size))));
}

std::u16string asn1Text(const ASN1_STRING* value) {
  unsigned char* utf8 = nullptr;
  const int size = ASN1_STRING_to_UTF8(&utf8, value);
  if (size < 0) return {};
  std::u16string result = text::fromUtf8(std::string_view(reinterpret_cast<const char*>(utf8), size_t(size)));
  OPENSSL_free(utf8);
  return escapedCertificateText(result);
}

// The names a host is checked against: the subject's alternative names, or its common name when it has none.
std::vector<std::u16string> certificateNames(X509* certificate) {
  std::vector<std::u16string> names;
  const std::unique_ptr<GENERAL_NAMES, SslFree> alternatives(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives.get(), i);
    if (name->type == GEN_DNS) {
      names.push_back(asn1Text(name->d.dNSName));
    } else if (name->type == GEN_IPADD) {
      const int size = ASN1_STRING_length(name->d.iPAddress);
      char address[INET6_ADDRSTRLEN] = {};
      if ((size == 4 || size == 16) &&
          inet_ntop(size == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(name->d.iPAddress), address,
                    sizeof address)) {
        names.push_back(text::fromUtf8(address));
      }
    }
  }
  if (!names.empty()) return names;
  const X509_NAME* subject = X509_get_subject_name(certificate);
  for (int at = -1; (at = X509_NAME_get_index_by_NID(subject, NID_commonName, at)) >= 0;) {
    names.push_back(asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at))));
  }
  return names;
}

bool matchesHost(X509* certificate, const std::string& host) {
  if (isIpAddress(host)) return X509_check_ip_asc(certificate, host.c_str(), 0) == 1;
  return X509_check_host(certificate, host.data(), host.size(), 0, nullptr) == 1;
}

// Runs the client's side of the TLS handshake inside PRELOGIN packets, as FreeTDS does, far enough to hold the
// server's certificate, and judges that certificate as FreeTDS was told to: against the system's trust store and
// the host name.
std::optional<ProbeFinding> judgeCertificate(Connection& connection, const std::u16string& host) {
  const std::unique_ptr<SSL_CTX, SslFree> context(SSL_CTX_new(TLS_client_method()));
  if (!context || SSL_CTX_set_default_verify_paths(context.get()) != 1) return std::nullopt;
  // The handshake goes on whatever the chain is: the verdict is read after it.
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
  const std::unique_ptr<SSL, SslFree> ssl(SSL_new(context.get()));
  BIO* incoming = BIO_new(BIO_s_mem());
  BIO* outgoing = BIO_new(BIO_s_mem());
  if (!ssl || !incoming || !outgoing) {
    BIO_free(incoming);
    BIO_free(outgoing);
    return std::nullopt;
  }
  SSL_set_bio(ssl.get(), incoming, outgoing);
  const std::string hostBytes = text::toUtf8(host);
  if (!isIpAddress(hostBytes)) SSL_set_tlsext_host_name(ssl.get(), hostBytes.c_str());
  SSL_set_connect_state(ssl.get());

  for (int round = 0; round < HandshakeRounds; ++round) {
    const int result = SSL_do_handshake(ssl.get());
    std::string bytes(BIO_ctrl_pending(outgoing), '\0');
    if (!bytes.empty() && BIO_read(outgoing, bytes.data(), int(bytes.size())) != int(bytes.size())) break;
    bool sent = true;
    for (size_t at = 0; at < bytes.size() && sent; at += LargestOutgoingPayload) {
      const std::string_view part = std::string_view(bytes).substr(at, LargestOutgoingPayload);
      sent = connection.send(packet(PacketPrelogin, part, at + part.size() >= bytes.size()));
    }
    if (!sent || result == 1 || SSL_get_error(ssl.get(), result) != SSL_ERROR_WANT_READ) break;
    const auto answer = connection.readMessage();
    if (!answer || (answer->type != PacketPrelogin && answer->type != PacketReply)) break;
    BIO_write(incoming, answer->payload.data(), int(answer->payload.size()));
  }
  ERR_clear_error();

  X509* certificate = SSL_get0_peer_certificate(ssl.get());
  if (!certificate) return std::nullopt;
  if (const long verdict = SSL_get_verify_result(ssl.get()); verdict != X509_V_OK) {
    return ProbeFinding{.kind = ProbeFinding::Kind::UntrustedCertificate,
                        .subject = nameText(X509_get_subject_name(certificate)),
                        .issuer = nameText(X509_get_issuer_name(certificate)),
                        .reason = text::fromUtf8(X509_verify_cert_error_string(verdict))};
  }
  if (!matchesHost(certificate, hostBytes)) {
    return ProbeFinding{
        .kind = ProbeFinding::Kind::HostNameMismatch, .host = host, .names = certificateNames(certificate)};
  }
  return std::nullopt;
}

}  // namespace

std::u16string escapedCertificateText(std::u16string_view text) {
  constexpr char16_t Hex[] = u"0123456789ABCDEF";
  std::u16string escaped;
  for (const char16_t c : text) {
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
      escaped += {u'\\', Hex[c >> 4], Hex[c & 0xf]};
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<std::uint8_t> preloginEncryption(std::string_view payload) {
  for (size_t at = 0; at < payload.size() && std::uint8_t(payload[at]) != OptionsEnd; at += 5) {
    if (at + 5 > payload.size()) return std::nullopt;
    const size_t offset = size_t(readBigEndian16(payload, at + 1));
    const int length = readBigEndian16(payload, at + 3);
    if (std::uint8_t(payload[at]) == OptionEncryption) {
      if (length < 1 || offset + 1 > payload.size()) return std::nullopt;
      return std::uint8_t(payload[offset]);
    }
  }
  return std::nullopt;
}

std::optional<ProbeFinding> probeEncryption(const FreeTdsEncryption& encryption, std::chrono::milliseconds within) {
  const ServerAddress& address = encryption.address;
  // A named instance's port comes from the SQL Server Browser: without it, there is nothing to probe.
  if (address.port.empty() && !address.instance.empty()) return std::nullopt;
  Connection connection(address.host, address.port.empty() ? u"1433" : std::u16string_view(address.port),
                        Clock::now() + within);
  if (!connection.isOpen() || !connection.send(packet(PacketPrelogin, preloginRequest(address.instance), true))) {
    return std::nullopt;
  }
  const auto answer = connection.readMessage();
  if (!answer || answer->type != PacketReply) return std::nullopt;
  const auto offered = preloginEncryption(answer->payload);
  if (!offered) return std::nullopt;
  if (*offered == EncryptNotSupported) return ProbeFinding{ProbeFinding::Kind::NoEncryption};
  if (!encryption.checkCertificate) return std::nullopt;
  return judgeCertificate(connection, address.host);
}

}  // namespace dataaccess
