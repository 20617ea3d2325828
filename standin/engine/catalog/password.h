#pragma once
// Login passwords as the state file keeps them: never the password, only a salted key derived from it.

#include <string>

namespace standin {

enum class PasswordScheme {
  Pbkdf2Sha256,  // PBKDF2-HMAC-SHA256 over a random salt of the login's own
  SaltedSha256,  // one SHA-256 of salt + password, as state folders written before PBKDF2 hold it
};

struct PasswordHash {
  PasswordScheme scheme = PasswordScheme::Pbkdf2Sha256;
  int iterations = 0;
  std::string salt;  // hex for PBKDF2; for the earlier scheme the text it was written with
  std::string hash;  // hex
};

// A new hash of password with a fresh random salt.
PasswordHash hashPassword(const std::string& password);

// Whether password is the one stored; the comparison takes the same time wherever the hashes differ.
bool verifyPassword(const PasswordHash& stored, const std::string& password);

}  // namespace standin
