// The command line and the journal's line format.

#include "command_line.h"
#include "tds/journal.h"

#include <gtest/gtest.h>

using namespace standin;
using namespace standin::tds;

TEST(CommandLine, ReadsEveryOption) {
  const CommandLine line = parseCommandLine({"--state", "/tmp/s", "--port", "14330", "--seed", "demo", "--clock",
                                             "2024-02-29 23:59:58", "--delay", "backup=2.5", "--delay", "shrink=0",
                                             "--packet-size", "512", "--login-fault", "silent", "--listen",
                                             "10.231.0.1", "--instance", "SQL_2019$a#"});
  EXPECT_EQ(line.server.stateDir, "/tmp/s");
  EXPECT_EQ(line.listenAddress, "10.231.0.1");
  EXPECT_EQ(line.port, 14330);
  EXPECT_EQ(line.server.instanceName, "SQL_2019$a#");
  EXPECT_TRUE(line.server.seedDemo);
  EXPECT_EQ(line.server.clock, "2024-02-29 23:59:58");
  EXPECT_EQ(line.server.delays, (std::map<std::string, double>{{"backup", 2.5}, {"shrink", 0.0}}));
  EXPECT_EQ(line.packetSize, 512u);
  EXPECT_EQ(line.loginFault, LoginFault::Silent);
  EXPECT_EQ(parseCommandLine({"--state", "d", "--login-fault", "close"}).loginFault, LoginFault::Close);
  EXPECT_EQ(parseCommandLine({"--state", "d", "--close-at-batch", "2"}).closeAtBatch, 2);
  EXPECT_TRUE(parseCommandLine({"--state", "d", "--collation", "cs"}).caseSensitive);
  EXPECT_FALSE(parseCommandLine({"--state", "d", "--collation", "ci"}).caseSensitive);
  EXPECT_TRUE(parseCommandLine({"--state", "d", "--hadr"}).server.hadrEnabled);

  EXPECT_EQ(parseCommandLine({"--state", "d", "--listen", "::1"}).listenAddress, "::1");

  const CommandLine plain = parseCommandLine({"--state", "d"});
  EXPECT_EQ(plain.listenAddress, "127.0.0.1");
  EXPECT_EQ(plain.port, 0);
  EXPECT_FALSE(plain.server.instanceName);
  EXPECT_FALSE(plain.server.seedDemo);
  EXPECT_FALSE(plain.server.clock);
  EXPECT_TRUE(plain.server.delays.empty());
  EXPECT_EQ(plain.packetSize, 0u);
  EXPECT_EQ(plain.loginFault, LoginFault::None);
  EXPECT_EQ(plain.closeAtBatch, 0);
  EXPECT_EQ(plain.encryption, EncryptionMode::Available);
  EXPECT_FALSE(plain.strict);
  EXPECT_FALSE(plain.server.hadrEnabled);
  EXPECT_TRUE(plain.certificate.empty());
}

TEST(CommandLine, ReadsTheEncryptionOptions) {
  const CommandLine forced = parseCommandLine(
      {"--force-encryption", "--state", "d", "--strict", "--certificate", "c.pem", "--private-key", "k.pem"});
  EXPECT_EQ(forced.encryption, EncryptionMode::Forced);
  EXPECT_TRUE(forced.strict);
  EXPECT_EQ(forced.certificate, "c.pem");
  EXPECT_EQ(forced.privateKey, "k.pem");
  EXPECT_EQ(parseCommandLine({"--state", "d", "--no-encryption"}).encryption, EncryptionMode::Unavailable);
  EXPECT_TRUE(parseCommandLine({"--state", "d", "--strict"}).strict);
}

TEST(CommandLine, ReadsTheWindowsLoginOptions) {
  const CommandLine windows = parseCommandLine({"--state", "d", "--keytab", "/etc/standin.keytab", "--domain", "CORP"});
  EXPECT_EQ(windows.keytab, "/etc/standin.keytab");
  EXPECT_EQ(windows.domain, "CORP");
  EXPECT_TRUE(parseCommandLine({"--state", "d"}).keytab.empty());
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--port", "0"},
      {"--state"},
      {"--state", ""},
      {"--state", "d", "--port", "65536"},
      {"--state", "d", "--port", "-1"},
      {"--state", "d", "--port", "12x"},
      {"--state", "d", "--seed", "big"},
      {"--state", "d", "--clock", "2024-02-29"},
      {"--state", "d", "--clock", "2024-13-01 00:00:00"},
      {"--state", "d", "--clock", "2024-01-01 24:00:00"},
      {"--state", "d", "--delay", "backup"},
      {"--state", "d", "--delay", "nap=1"},
      {"--state", "d", "--delay", "backup=-1"},
      {"--state", "d", "--delay", "backup=soon"},
      {"--state", "d", "--packet-size", "511"},
      {"--state", "d", "--packet-size", "32768"},
      {"--state", "d", "--login-fault", "refuse"},
      {"--state", "d", "--close-at-batch", "0"},
      {"--state", "d", "--close-at-batch", "first"},
      {"--state", "d", "--collation", "Latin1_General_CS_AS"},
      {"--state", "d", "--verbose"},
      {"--state", "d", "--certificate", "c.pem"},
      {"--state", "d", "--private-key", "k.pem"},
      {"--state", "d", "--certificate", "", "--private-key", "k.pem"},
      {"--state", "d", "--no-encryption", "--force-encryption"},
      {"--state", "d", "--no-encryption", "--strict"},
      {"--state", "d", "--no-encryption", "--certificate", "c.pem", "--private-key", "k.pem"},
      {"--state", "d", "--strict", "yes"},
      {"--state", "d", "--listen", "localhost"},
      {"--state", "d", "--listen", "10.0.1"},
      {"--state", "d", "--listen", "[::1]"},
      {"--state", "d", "--instance", ""},
      {"--state", "d", "--instance", "1SQL"},
      {"--state", "d", "--instance", "SQL-EXPRESS"},
      {"--state", "d", "--instance", "SQL EXPRESS"},
      {"--state", "d", "--instance", "ABCDEFGHIJKLMNOPQ"},
      {"--state", "d", "--keytab", ""},
      {"--state", "d", "--domain", "CORP"},
      {"--state", "d", "--keytab", "k", "--domain", ""},
      {"--state", "d", "--keytab", "k", "--domain", "A\\B"},
      {"d"},
  };
  for (const auto& args : bad) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    EXPECT_THROW(parseCommandLine(args), UsageError) << shown;
  }
}

TEST(JournalLine, ShowsLineBreaksAsEscapesAndLeavesTheRestAlone) {
  EXPECT_EQ(journalLine(1, "login"), "1 login\n");
  EXPECT_EQ(journalLine(12, "attention"), "12 attention\n");
  EXPECT_EQ(journalLine(3, "batch", "select 1\r\nGO\n\tx \\n 'a'"), "3 batch select 1\\r\\nGO\\n\tx \\n 'a'\n");
  EXPECT_EQ(journalLine(3, "batch", ""), "3 batch \n");
  EXPECT_EQ(journalLine(2, "login", "tls=strict"), "2 login tls=strict\n");
}
