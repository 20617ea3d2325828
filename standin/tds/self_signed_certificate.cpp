#include "tds/self_signed_certificate.h"

#include "tds/tls_errors.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace standin::tds {
namespace {

constexpr char CommonName[] = "SSL_Self_Signed_Fallback";
constexpr long ValidDays = 3650;

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

[[noreturn]] void failCertificate(const std::string& what) {
  throw std::runtime_error("cannot make the self-signed certificate: " + what + ": " + drainTlsErrors());
}

std::string pem(const std::function<int(BIO*)>& write) {
  Owned<BIO, BIO_free_all> out(BIO_new(BIO_s_mem()));
  if (!out || write(out.get()) != 1) failCertificate("writing PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  return std::string(data, size_t(size));
}

// Makes the file under a temporary name in its own folder with its mode set before the first byte, then renames
// it into place: a reader (or a crash) sees the old file or the whole new one, never a part.
void writeAtomically(const std::filesystem::path& file, const std::string& content, mode_t mode) {
  std::string temporary = file.string() + ".new-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  auto failed = [&](const char* step) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + file.string() + " (" + step + "): " + reason);
  };
  if (fd < 0) failed("create");
  if (::fchmod(fd, mode) != 0) failed("chmod");
  for (size_t done = 0; done < content.size();) {
    const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) failed("write");
    done += size_t(wrote);
  }
  if (::fsync(fd) != 0) failed("fsync");
  if (::close(fd) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + file.string() + " (close): " + reason);
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + file.string() + " (rename): " + reason);
  }
}

void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void make(const CertificateFiles& files) {
  ERR_clear_error();
  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_RSA_gen(2048));
  if (!key) failCertificate("generating the key");

  Owned<X509, X509_free> certificate(X509_new());
  if (!certificate || X509_set_version(certificate.get(), X509_VERSION_3) != 1) failCertificate("making the certificate");
  Owned<BIGNUM, BN_free> serial(BN_new());
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())))
    failCertificate("choosing a serial number");
  if (!X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) ||
      !X509_time_adj_ex(X509_getm_notAfter(certificate.get()), ValidDays, 0, nullptr))
    failCertificate("setting the validity");
  X509_NAME* name = X509_get_subject_name(certificate.get());
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(CommonName), -1,
                                 -1, 0) != 1 ||
      X509_set_issuer_name(certificate.get(), name) != 1 || X509_set_pubkey(certificate.get(), key.get()) != 1)
    failCertificate("naming the certificate");
  if (X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0) failCertificate("signing the certificate");

  const std::string keyText =
      pem([&](BIO* out) { return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  const std::string certificateText = pem([&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); });
  // The key first: a start that finds the certificate finds its key beside it.
  writeAtomically(files.privateKey, keyText, 0600);
  writeAtomically(files.certificate, certificateText, 0644);
  syncFolder(files.certificate.parent_path());
}

}  // namespace

CertificateFiles selfSignedCertificate(const std::filesystem::path& stateDir) {
  const CertificateFiles files{stateDir / "tls-certificate.pem", stateDir / "tls-private-key.pem"};
  if (!std::filesystem::exists(files.certificate) || !std::filesystem::exists(files.privateKey)) make(files);
  return files;
}

}  // namespace standin::tds
