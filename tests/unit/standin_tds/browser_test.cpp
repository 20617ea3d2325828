// The browser's requests, its answers and its command line. Every datagram that is not a request whole and alone
// is dropped unanswered; the answers are checked byte for byte and against the protocol's limits.

#include "browser/command_line.h"
#include "browser/ssrp.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace standin::browser {

namespace {

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> svrResp(const std::string& data) {
  return bytes(std::string{'\x05', char(data.size() & 0xff), char(data.size() >> 8)} + data);
}

struct DroppedCase : testsupport::NamedCase {
  std::string datagram;
};

const DroppedCase Dropped[] = {
    {"empty", ""},
    {"unknown request byte", "\x01"},
    {"a server's answer", std::string("\x05\x00\x00", 3)},
    {"broadcast with more after it", std::string("\x02\x00", 2)},
    {"unicast with more after it", "\x03\x03"},
    {"instance request alone", "\x04"},
    {"instance name empty", std::string("\x04\x00", 2)},
    {"instance name without terminator", "\x04SQLEXPRESS"},
    {"instance name past 32 bytes", "\x04" + std::string(33, 'A') + std::string(1, '\0')},
    {"NUL inside the instance name", std::string("\x04SQL\x00X\x00", 7)},
    {"dedicated admin connection", std::string("\x0f\x01SQLEXPRESS\x00", 13)},
};

class DroppedRequest : public testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedRequest, IsNoRequest) { EXPECT_FALSE(parseRequest(bytes(GetParam().datagram))); }

INSTANTIATE_TEST_SUITE_P(Browser, DroppedRequest, testing::ValuesIn(Dropped), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
  return name;
});

const std::vector<Instance> Instances = {{"SQLEXPRESS", 14330}, {"MSSQLSERVER", 1433}};

}  // namespace

TEST(BrowserRequest, ReadsTheThreeRequests) {
  EXPECT_EQ(parseRequest(bytes("\x02")), (Request{Request::Kind::BroadcastEx}));
  EXPECT_EQ(parseRequest(bytes("\x03")), (Request{Request::Kind::UnicastEx}));
  // As FreeTDS sends it (04 "SQLEXPRESS" 00), and at the longest name the protocol allows.
  EXPECT_EQ(parseRequest(bytes(std::string("\x04SQLEXPRESS\x00", 12))),
            (Request{Request::Kind::UnicastInstance, "SQLEXPRESS"}));
  const std::string longest(32, 'N');
  EXPECT_EQ(parseRequest(bytes("\x04" + longest + std::string(1, '\0'))),
            (Request{Request::Kind::UnicastInstance, longest}));
}

TEST(BrowserAnswer, NamesTheInstanceAndItsPortAsTheServiceDoes) {
  const std::string express = "ServerName;DB01;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;14330;;";
  const std::string main = "ServerName;DB01;InstanceName;MSSQLSERVER;IsClustered;No;Version;15.0.2000.5;tcp;1433;;";
  // The name asked for is matched without regard to case and answered as the instance spells it.
  EXPECT_EQ(answer({Request::Kind::UnicastInstance, "sqlExpress"}, "DB01", Instances), svrResp(express));
  EXPECT_EQ(answer({Request::Kind::UnicastEx}, "DB01", Instances), svrResp(express + main));
  EXPECT_EQ(answer({Request::Kind::BroadcastEx}, "DB01", Instances), svrResp(express + main));
}

TEST(BrowserAnswer, StaysSilentForAnInstanceItDoesNotHave) {
  EXPECT_FALSE(answer({Request::Kind::UnicastInstance, "SQLEXPRESS2"}, "DB01", Instances));
  EXPECT_FALSE(answer({Request::Kind::UnicastInstance, "SQLEXPRES"}, "DB01", Instances));
  EXPECT_FALSE(answer({Request::Kind::UnicastEx}, "DB01", {}));
}

TEST(BrowserAnswer, KeepsWithinTheProtocolsLimitsInWholeEntries) {
  // One instance's answer holds at most 1,024 bytes of data: one that would not fit is not sent cut.
  const std::string longName(1000, 'H');
  EXPECT_FALSE(answer({Request::Kind::UnicastInstance, "SQLEXPRESS"}, longName, Instances));

  std::vector<Instance> many;
  for (int i = 0; i < 2000; ++i) many.push_back({"INSTANCE" + std::to_string(10000 + i), uint16_t(20000 + i)});
  const auto all = answer({Request::Kind::UnicastEx}, "DB01", many);
  ASSERT_TRUE(all);
  const size_t entry = instanceEntry("DB01", many[0]).size();
  const size_t size = all->size() - 3;
  EXPECT_EQ(size, (65535 / entry) * entry);
  EXPECT_EQ((*all)[1] | (*all)[2] << 8, int(size));
  const std::string data(all->begin() + 3, all->end());
  EXPECT_EQ(data.substr(data.size() - entry), instanceEntry("DB01", many[65535 / entry - 1]));
}

TEST(BrowserCommandLine, ReadsItsOptions) {
  const CommandLine line = parseCommandLine(
      {"--listen", "0.0.0.0", "--server-name", "DB01", "--instance", "SQLEXPRESS=14330", "--instance", "B=1"});
  EXPECT_EQ(line.listenAddress, "0.0.0.0");
  EXPECT_EQ(line.serverName, "DB01");
  EXPECT_EQ(line.instances, (std::vector<Instance>{{"SQLEXPRESS", 14330}, {"B", 1}}));

  const CommandLine plain = parseCommandLine({"--instance", "SQLEXPRESS=14330"});
  EXPECT_EQ(plain.listenAddress, "127.0.0.1");
  EXPECT_EQ(plain.serverName, "");
}

TEST(BrowserCommandLine, RefusesWhatItCannotServe) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--listen", "127.0.0.1"},
      {"--instance"},
      {"--instance", "SQLEXPRESS"},
      {"--instance", "SQLEXPRESS=0"},
      {"--instance", "SQLEXPRESS=65536"},
      {"--instance", "SQLEXPRESS=14x"},
      {"--instance", "=14330"},
      {"--instance", "SQL;EXPRESS=14330"},
      {"--instance", "SQL EXPRESS=14330"},
      {"--instance", std::string(33, 'A') + "=14330"},
      {"--instance", "A=1", "--instance", "a=2"},
      {"--instance", "A=1", "--listen", "localhost"},
      {"--instance", "A=1", "--server-name", ""},
      {"--instance", "A=1", "--server-name", "DB;01"},
      {"--instance", "A=1", "--port", "1435"},
  };
  for (const auto& args : bad) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    EXPECT_THROW(parseCommandLine(args), UsageError) << shown;
  }
}

}  // namespace standin::browser
