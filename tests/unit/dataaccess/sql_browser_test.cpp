// What the tool sends the SQL Server Browser and what it reads from an answer.

#include "dataaccess/sql_browser.h"

#include "named_case.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dataaccess {
inline void PrintTo(const BrowsedInstance& i, std::ostream* os) {
  *os << text::toUtf8(i.serverName) << '\\' << text::toUtf8(i.instanceName) << " tcp " << text::toUtf8(i.tcpPort);
}
}  // namespace dataaccess

namespace {

using dataaccess::BrowsedInstance;

using namespace std::string_literals;

std::string svrResp(const std::string& data) {
  return std::string(1, '\x05') + char(data.size() & 0xff) + char(data.size() >> 8) + data;
}

struct AnswerCase : testsupport::NamedCase {
  std::string datagram;
  std::vector<BrowsedInstance> instances;
};

const std::string Express = "ServerName;DB01;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;14330;;";
const BrowsedInstance ExpressFound{u"DB01", u"SQLEXPRESS", u"14330"};

class BrowserAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(BrowserAnswer, NamesTheInstancesItHolds) {
  EXPECT_EQ(dataaccess::readBrowserAnswer(GetParam().datagram), GetParam().instances);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, BrowserAnswer,
    testing::Values(
        AnswerCase{"oneInstance", svrResp(Express), {ExpressFound}},
        AnswerCase{"severalWithPipesAndNoTcp",
                   svrResp(Express +
                           "ServerName;DB01;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;"
                           "np;\\\\DB01\\pipe\\sql\\query;tcp;1433;;"
                           "ServerName;DB01;InstanceName;PIPESONLY;IsClustered;No;Version;16.0.1000.6;"
                           "np;\\\\DB01\\pipe\\MSSQL$PIPESONLY\\sql\\query;;"),
                   {ExpressFound, {u"DB01", u"MSSQLSERVER", u"1433"}, {u"DB01", u"PIPESONLY", u""}}},
        // The size field counts what follows it; what lies past it is not the answer's.
        AnswerCase{"bytesPastItsSize", svrResp(Express) + "ServerName;X;InstanceName;Y;;", {ExpressFound}},
        AnswerCase{"sizePastTheDatagram", svrResp(Express).substr(0, svrResp(Express).size() - 1), {}},
        AnswerCase{"notAnAnswer", "\x04SQLEXPRESS\0"s, {}},
        AnswerCase{"tooShort", "\x05\x00"s, {}},
        AnswerCase{"emptyData", "\x05\x00\x00"s, {}},
        AnswerCase{"entryWithoutInstanceName", svrResp("ServerName;DB01;IsClustered;No;tcp;1;;" + Express),
                   {ExpressFound}},
        AnswerCase{"lastEntryUnended", svrResp("ServerName;DB01;InstanceName;A;tcp;2"), {{u"DB01", u"A", u"2"}}},
        AnswerCase{"keyWithoutValue", svrResp("ServerName;DB01;InstanceName"), {}},
        // Which of two names or ports an entry means cannot be told: the entry is no instance.
        AnswerCase{"instanceNamedTwice",
                   svrResp("ServerName;DB01;InstanceName;OTHER;tcp;1;InstanceName;SQLEXPRESS;;" + Express),
                   {ExpressFound}},
        AnswerCase{"portGivenTwice", svrResp("ServerName;DB01;InstanceName;A;tcp;;tcp;2;;"), {}},
        AnswerCase{"serverNamedTwice", svrResp("ServerName;DB01;ServerName;DB02;InstanceName;A;;"), {}}),
    testsupport::caseName);

struct PortCase : testsupport::NamedCase {
  std::string datagram;
  std::optional<std::uint16_t> port;
};

class InstancePort : public testing::TestWithParam<PortCase> {};

TEST_P(InstancePort, IsTakenOnlyFromAnAnswerForTheInstanceAsked) {
  EXPECT_EQ(dataaccess::instancePort(GetParam().datagram, u"SQLExpress"), GetParam().port);
}

std::string expressAt(const std::string& port) {
  return svrResp("ServerName;DB01;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;" + port + ";;");
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, InstancePort,
    testing::Values(
        PortCase{"theInstanceAsked", svrResp(Express), 14330},
        PortCase{"lowestPort", expressAt("1"), 1}, PortCase{"highestPort", expressAt("65535"), 65535},
        PortCase{"portZero", expressAt("0"), std::nullopt},
        PortCase{"portPastTheRange", expressAt("65536"), std::nullopt},
        PortCase{"signedPort", expressAt("+1433"), std::nullopt},
        PortCase{"portOfMoreThanFiveDigits", expressAt("0001433"), std::nullopt},
        PortCase{"noPort", svrResp("ServerName;DB01;InstanceName;SQLEXPRESS;np;\\\\DB01\\pipe;;"), std::nullopt},
        PortCase{"anotherInstance", svrResp("ServerName;DB01;InstanceName;SQLEXPRESS2;tcp;1;;"), std::nullopt},
        PortCase{"theInstanceAmongOthers",
                 svrResp("ServerName;DB01;InstanceName;OTHER;tcp;1;;" + Express), std::nullopt},
        PortCase{"theInstanceAskedAfterAnothersInOneEntry",
                 svrResp("ServerName;DB01;InstanceName;OTHER;tcp;1;InstanceName;SQLEXPRESS;;"), std::nullopt},
        PortCase{"pastTheSizeOfSuchAnAnswer",
                 svrResp("ServerName;DB01;InstanceName;SQLEXPRESS;tcp;14330;Padding;" + std::string(1000, 'x') + ";;"),
                 std::nullopt},
        PortCase{"notAnAnswer", "\x04SQLEXPRESS\0"s, std::nullopt}),
    testsupport::caseName);

TEST(BrowserRequest, CarriesTheInstanceNameWhenTheProtocolCan) {
  EXPECT_EQ(dataaccess::instanceRequest(u"SQLEXPRESS"), "\x04SQLEXPRESS\x00"s);
  EXPECT_EQ(dataaccess::instanceRequest(std::u16string(32, u'N')), '\x04' + std::string(32, 'N') + '\0');
  EXPECT_EQ(dataaccess::instanceRequest(std::u16string(33, u'N')), std::nullopt);
  EXPECT_EQ(dataaccess::instanceRequest(std::u16string()), std::nullopt);
  EXPECT_EQ(dataaccess::instanceRequest(u"A\0B"s), std::nullopt);
  EXPECT_EQ(dataaccess::broadcastRequest(), "\x02");
  EXPECT_EQ(dataaccess::unicastRequest(), "\x03");
}

}  // namespace
