#include "engine/catalog/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace standin {

namespace {

constexpr int IterationCount = 100000;
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;

std::string hex(const unsigned char* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; i++) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0xF]);
  }
  return out;
}

std::vector<unsigned char> unhex(const std::string& text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return {};
    out.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return out;
}

std::string pbkdf2(const std::string& password, const std::vector<unsigned char>& salt, int iterations) {
  unsigned char key[KeyBytes];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), KeyBytes, key) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return hex(key, KeyBytes);
}

std::string sha256(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex(digest, size);
}

}  // namespace

PasswordHash hashPassword(const std::string& password) {
  std::vector<unsigned char> salt(SaltBytes);
  if (RAND_bytes(salt.data(), SaltBytes) != 1) throw std::runtime_error("no random bytes for a salt");
  return {PasswordScheme::Pbkdf2Sha256, IterationCount, hex(salt.data(), salt.size()),
          pbkdf2(password, salt, IterationCount)};
}

bool verifyPassword(const PasswordHash& stored, const std::string& password) {
  std::string computed;
  if (stored.scheme == PasswordScheme::SaltedSha256) {
    computed = sha256(stored.salt + password);
  } else {
    std::vector<unsigned char> salt = unhex(stored.salt);
    if (salt.empty() || stored.iterations < 1) return false;
    computed = pbkdf2(password, salt, stored.iterations);
  }
  return computed.size() == stored.hash.size() &&
         CRYPTO_memcmp(computed.data(), stored.hash.data(), computed.size()) == 0;
}

}  // namespace standin
