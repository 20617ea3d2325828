#pragma once
// The certificate the server uses when it is given none. SQL Server makes a self-signed one named
// "SSL_Self_Signed_Fallback"; the stand-in makes it once, on its first start, in its state folder, and uses the same
// one on every later start, so a client that was told to trust it keeps trusting it.

#include <filesystem>

namespace standin::tds {

struct CertificateFiles {
  std::filesystem::path certificate;
  std::filesystem::path privateKey;
};

// DIR/tls-certificate.pem and DIR/tls-private-key.pem, made when either is missing. Each file is written under a
// temporary name and renamed into place, the key readable by its owner alone from its first byte, so a crash
// leaves either the old file or the whole new one. Throws std::runtime_error naming the file it could not write.
CertificateFiles selfSignedCertificate(const std::filesystem::path& stateDir);

}  // namespace standin::tds
