// The server's answer to a client's PRELOGIN ENCRYPTION value, and what then travels inside TLS, for each way the
// server can be configured: SQL Server's own table.

#include "tds/encryption.h"
#include "tds/protocol.h"

#include <gtest/gtest.h>

using namespace standin::tds;

namespace {

constexpr std::optional<uint8_t> Absent = std::nullopt;

struct Row {
  EncryptionMode mode;
  std::optional<uint8_t> client;
  uint8_t answer;
  Protection protection;
  bool close;
};

std::string shown(const Row& row) {
  static const char* const modes[] = {"available", "forced", "unavailable"};
  return std::string(modes[int(row.mode)]) + " server, client " +
         (row.client ? std::to_string(*row.client) : std::string("without the option"));
}

}  // namespace

TEST(EncryptionAnswer, FollowsSqlServersTable) {
  using enum EncryptionMode;
  using enum Protection;
  const Row rows[] = {
      {Available, encrypt::Off, encrypt::Off, Login, false},
      {Available, encrypt::On, encrypt::On, Full, false},
      {Available, encrypt::NotSupported, encrypt::NotSupported, None, false},
      {Available, encrypt::Required, encrypt::On, Full, false},
      {Available, Absent, encrypt::NotSupported, None, false},
      {Available, encrypt::On | encrypt::ClientCertificate, encrypt::On, Full, false},
      {Forced, encrypt::Off, encrypt::Required, Full, false},
      {Forced, encrypt::On, encrypt::On, Full, false},
      {Forced, encrypt::NotSupported, encrypt::Required, None, true},
      {Forced, encrypt::Required, encrypt::On, Full, false},
      {Forced, Absent, encrypt::Required, None, true},
      {Unavailable, encrypt::Off, encrypt::NotSupported, None, false},
      {Unavailable, encrypt::On, encrypt::NotSupported, None, false},
      {Unavailable, encrypt::NotSupported, encrypt::NotSupported, None, false},
      {Unavailable, encrypt::Required, encrypt::NotSupported, None, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(shown(row));
    const EncryptionAnswer answer = answerEncryption(row.mode, row.client);
    EXPECT_EQ(answer.value, row.answer);
    EXPECT_EQ(protectionName(answer.protection), protectionName(row.protection));
    EXPECT_EQ(answer.close, row.close);
  }
}

TEST(EncryptionAnswer, RefusesAValueTheProtocolDoesNotDefine) {
  for (const uint8_t value : {0x04, 0x20, 0xFF})
    EXPECT_THROW(answerEncryption(EncryptionMode::Available, value), ProtocolError) << int(value);
}
