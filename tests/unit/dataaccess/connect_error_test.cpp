// What a failed connection attempt is reported as, from the records FreeTDS leaves on the connection handle.

#include "dataaccess/connect_error.h"

#include "named_case.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dataaccess::DiagRecord;

const DiagRecord Generic{"08001", 0, "[FreeTDS][SQL Server]Unable to connect to data source"};
const DiagRecord Unavailable{"08S01", 20009,
                             "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"};
const DiagRecord UnknownHost{"01000", 20013, "[FreeTDS][SQL Server]Unknown host machine name."};
const DiagRecord Eof{"01000", 20017, "[FreeTDS][SQL Server]Unexpected EOF from the server"};
const DiagRecord ConnectionFailed{"01000", 20002, "[FreeTDS][SQL Server]Adaptive Server connection failed"};
const DiagRecord Timeout{"HYT00", 0, "[FreeTDS][SQL Server]Timeout expired"};
const DiagRecord LoginFailed{"28000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'."};
const DiagRecord NoDatabase{"42000", 4060, "[FreeTDS][SQL Server]Cannot open database \"gone\" requested by the login."};
const DiagRecord MicrosoftRefused{"08001", 10061,
                                  "[Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: Error code 0x274D"};

struct Case : testsupport::NamedCase {
  std::vector<DiagRecord> records;
  std::string message;
  const char* state;
  int native;
};

class ConnectError : public testing::TestWithParam<Case> {};

TEST_P(ConnectError, NamesTheServerAndKeepsTheDriversDetail) {
  const dataaccess::Error error = dataaccess::connectError(GetParam().records, QStringLiteral("db.example,1433"), 7);
  EXPECT_EQ(error.message(), QString::fromStdString(GetParam().message));
  EXPECT_EQ(error.sqlState(), QString::fromUtf8(GetParam().state));
  EXPECT_EQ(error.nativeError(), GetParam().native);
}

const std::string Unreachable = "无法访问服务器“db.example,1433”：找不到它，或者它没有运行、不接受连接，请检查数据链接中的服务器名称和端口";
const std::string Closed = "服务器“db.example,1433”在登录过程中关闭了连接，请确认它是正常运行的 SQL Server";

// FreeTDS's generic words name another product's server and add nothing, so the sentence stands alone; a detail
// that says more is kept in parentheses.

INSTANTIATE_TEST_SUITE_P(
    Records, ConnectError,
    testing::Values(
        Case{"refused", {Unavailable, Generic}, Unreachable, "08S01", 20009},
        Case{"refusedGenericOnly", {Generic}, Unreachable, "08001", 0},
        Case{"unknownHost", {Generic, UnknownHost}, Unreachable + "（Unknown host machine name）", "01000", 20013},
        Case{"otherDriversRefusal", {MicrosoftRefused}, Unreachable + "（TCP Provider: Error code 0x274D）", "08001",
             10061},
        Case{"closedAfterPrelogin", {Generic, Eof, ConnectionFailed}, Closed + "（Unexpected EOF from the server）",
             "01000", 20017},
        Case{"closedAtOnce", {Generic, ConnectionFailed}, Closed, "01000", 20002},
        Case{"loginNeverAnswered", {Generic, Timeout},
             "服务器“db.example,1433”在 7 秒内没有回应登录（数据链接的连接超时），请检查它是否正常运行（Timeout expired）",
             "HYT00", 0},
        Case{"loginRefusedByTheServer", {Generic, LoginFailed}, "Login failed for user 'sa'", "28000", 18456},
        Case{"databaseRefusedByTheServer", {NoDatabase, Generic},
             "Cannot open database \"gone\" requested by the login", "42000", 4060}));

TEST(ConnectErrorWithoutServer, SaysTheServerPlainly) {
  EXPECT_TRUE(dataaccess::connectError({Unavailable}, QString(), 15).message().startsWith(QStringLiteral("无法访问服务器：")));
}

}  // namespace
