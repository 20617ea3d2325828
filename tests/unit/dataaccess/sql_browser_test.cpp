// What the tool sends the SQL Server Browser and what it reads from an answer.

#include "dataaccess/sql_browser.h"

#include "named_case.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace dataaccess {
inline void PrintTo(const BrowsedInstance& i, std::ostream* os) {
  *os << i.serverName.toStdString() << '\\' << i.instanceName.toStdString() << " tcp " << i.tcpPort.toStdString();
}
}  // namespace dataaccess

namespace {

using dataaccess::BrowsedInstance;

QByteArray svrResp(const QByteArray& data) {
  return QByteArray(1, '\x05') + char(data.size() & 0xff) + char(data.size() >> 8) + data;
}

struct AnswerCase : testsupport::NamedCase {
  QByteArray datagram;
  std::vector<BrowsedInstance> instances;
};

const QByteArray Express = "ServerName;DB01;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;14330;;";
const BrowsedInstance ExpressFound{"DB01", "SQLEXPRESS", "14330"};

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
                   {ExpressFound, {"DB01", "MSSQLSERVER", "1433"}, {"DB01", "PIPESONLY", ""}}},
        // The size field counts what follows it; what lies past it is not the answer's.
        AnswerCase{"bytesPastItsSize", svrResp(Express) + "ServerName;X;InstanceName;Y;;", {ExpressFound}},
        AnswerCase{"sizePastTheDatagram", svrResp(Express).chopped(1), {}},
        AnswerCase{"notAnAnswer", QByteArray("\x04SQLEXPRESS", 11) + '\0', {}},
        AnswerCase{"tooShort", QByteArray("\x05\x00", 2), {}},
        AnswerCase{"emptyData", QByteArray("\x05\x00\x00", 3), {}},
        AnswerCase{"entryWithoutInstanceName", svrResp("ServerName;DB01;IsClustered;No;tcp;1;;" + Express),
                   {ExpressFound}},
        AnswerCase{"lastEntryUnended", svrResp("ServerName;DB01;InstanceName;A;tcp;2"), {{"DB01", "A", "2"}}},
        AnswerCase{"keyWithoutValue", svrResp("ServerName;DB01;InstanceName"), {}}),
    testsupport::caseName);

TEST(BrowserRequest, CarriesTheInstanceNameWhenTheProtocolCan) {
  EXPECT_EQ(dataaccess::instanceRequest(QStringLiteral("SQLEXPRESS")), QByteArray("\x04SQLEXPRESS\x00", 12));
  EXPECT_EQ(dataaccess::instanceRequest(QString(32, u'N')), '\x04' + QByteArray(32, 'N') + '\0');
  EXPECT_EQ(dataaccess::instanceRequest(QString(33, u'N')), std::nullopt);
  EXPECT_EQ(dataaccess::instanceRequest(QString()), std::nullopt);
  EXPECT_EQ(dataaccess::instanceRequest(QStringLiteral("A") + QChar(0) + u'B'), std::nullopt);
  EXPECT_EQ(dataaccess::broadcastRequest(), QByteArray("\x02"));
  EXPECT_EQ(dataaccess::unicastRequest(), QByteArray("\x03"));
}

}  // namespace
