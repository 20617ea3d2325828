// The server's certificate: its own self-signed one, made once in the state folder and kept, and the errors of
// certificate and key files that cannot be used, each naming the file.

#include "tds/self_signed_certificate.h"
#include "tds/tls_context.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace standin::tds;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string commonName(const fs::path& certificateFile) {
  std::FILE* f = std::fopen(certificateFile.c_str(), "r");
  if (!f) return "unreadable";
  X509* certificate = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!certificate) return "not a certificate";
  char name[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof name);
  X509_free(certificate);
  return name;
}

std::string startError(const fs::path& certificate, const fs::path& key) {
  try {
    TlsContext context(certificate, key);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "started";
}

class TlsSetup : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("standin-tls-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

}  // namespace

TEST_F(TlsSetup, TheSelfSignedCertificateIsMadeOnceAndKept) {
  const CertificateFiles first = selfSignedCertificate(dir_ / "a");
  EXPECT_EQ(first.certificate, dir_ / "a" / "tls-certificate.pem");
  EXPECT_EQ(commonName(first.certificate), "SSL_Self_Signed_Fallback");
  struct stat key {};
  ASSERT_EQ(::stat(first.privateKey.c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 0777, 0600u) << "the key is its owner's alone";
  EXPECT_EQ(startError(first.certificate, first.privateKey), "started");

  const std::string certificate = contents(first.certificate), privateKey = contents(first.privateKey);
  const CertificateFiles again = selfSignedCertificate(dir_ / "a");
  EXPECT_EQ(contents(again.certificate), certificate) << "a later start uses the same certificate";
  EXPECT_EQ(contents(again.privateKey), privateKey);

  fs::remove(first.certificate);
  selfSignedCertificate(dir_ / "a");
  EXPECT_NE(contents(first.privateKey), privateKey) << "a key without its certificate is replaced with a new pair";
  EXPECT_EQ(startError(first.certificate, first.privateKey), "started");
  for (const auto& entry : fs::directory_iterator(dir_ / "a"))
    EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << "no temporary file is left";
}

TEST_F(TlsSetup, FilesThatCannotBeUsedStopTheStartNamingTheFile) {
  const CertificateFiles a = selfSignedCertificate(dir_ / "a");
  const CertificateFiles b = selfSignedCertificate(dir_ / "b");
  const fs::path missing = dir_ / "missing.pem";
  const fs::path notPem = dir_ / "not-pem.pem";
  std::ofstream(notPem) << "not a PEM file\n";
  const fs::path unreadable = dir_ / "unreadable.pem";
  fs::copy_file(a.privateKey, unreadable);
  fs::permissions(unreadable, fs::perms::none);
  const bool rootReadsAnyway = std::ifstream(unreadable).good();

  struct Row {
    const char* name;
    fs::path certificate, key;
    std::string expected;
  };
  std::vector<Row> rows = {
      {"no certificate file", missing, a.privateKey, "cannot read the certificate " + missing.string()},
      {"a certificate that is no PEM", notPem, a.privateKey, "cannot use the certificate " + notPem.string()},
      {"no key file", a.certificate, missing, "cannot read the private key " + missing.string()},
      {"a key that is no PEM", a.certificate, notPem, "cannot use the private key " + notPem.string()},
      {"another certificate's key", a.certificate, b.privateKey,
       "the private key " + b.privateKey.string() + " does not match the certificate " + a.certificate.string()},
  };
  if (!rootReadsAnyway)
    rows.push_back({"a key the server may not read", a.certificate, unreadable,
                    "cannot read the private key " + unreadable.string() + ": Permission denied"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string error = startError(row.certificate, row.key);
    EXPECT_EQ(error.substr(0, row.expected.size()), row.expected) << error;
    EXPECT_EQ(error.find("PRIVATE KEY-----"), std::string::npos) << "nothing of the key is shown";
  }
}
