// The query object through the real FreeTDS ODBC driver against a stand-in server.

#include "data_link_file.h"
#include "held_port.h"
#include "odbc_client.h"
#include "standin_server.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using dataaccess::Query;
using testing::HasSubstr;
using testing::StartsWith;
using testing::Not;

QString q(const std::string& text) { return QString::fromStdString(text); }

class QueryAgainstServer : public testing::Test {
 protected:
  std::filesystem::path udlPath() const { return std::filesystem::path(dir_.path().toStdString()) / "MSSQL.udl"; }
  QString linkString() const { return "FILE NAME=" + q(udlPath().string()); }
  void writeLink(const std::string& initString) const { testsupport::writeDataLinkFile(udlPath(), initString); }
  void writeBytes(const std::string& bytes) const { std::ofstream(udlPath(), std::ios::binary) << bytes; }

  // A query on the data link file, holding one line of SQL.
  void prepare(Query& query, const QString& sql) const {
    query.clearSql();
    query.setConnectionString(qtedge::toU16String(linkString()));
    query.addSql(qtedge::toU16String(sql));
  }

  QStringList names(Query& query) const {
    QStringList result;
    for (query.first(); !query.eof(); query.next()) result << qtedge::toQString(query.fieldByName(u"name"));
    return result;
  }

  size_t logins() const { return server_.journalCount("login"); }
  bool anyAttention() const { return server_.journalCount("attention") > 0; }
  bool databaseExists(const std::string& name) const {
    testsupport::OdbcClient client(server_.odbcConnectionString());
    return client.scalar("select count(*) from master..sysdatabases where name = N'" + name + "'") == "1";
  }

  // The message of the Error that the call raises.
  template <typename F>
  static QString errorOf(F&& call) {
    try {
      call();
    } catch (const dataaccess::Error& e) {
      return qtedge::toQString(e.message());
    }
    ADD_FAILURE() << "no error raised";
    return {};
  }

  QTemporaryDir dir_;
  testsupport::StandinServer server_;
};

TEST_F(QueryAgainstServer, ListsTheDatabasesThroughADataLinkFile) {
  writeLink(testsupport::sqlLoginInitString(server_));
  Query query;
  prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
  query.open();
  EXPECT_TRUE(query.isOpen());
  const QStringList listed = names(query);
  EXPECT_EQ(listed.mid(0, 4), (QStringList{"master", "model", "msdb", "tempdb"}));
  EXPECT_TRUE(query.eof());

  // Listing again on the same query: the text is replaced, the connection kept.
  prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
  EXPECT_FALSE(query.isOpen());
  query.open();
  EXPECT_EQ(names(query), listed);
  EXPECT_EQ(logins(), 1u);

  // Another connection string: only on a closed query, and it makes a new connection.
  const QString other = linkString() + ";Initial Catalog=master";
  EXPECT_THROW(query.setConnectionString(qtedge::toU16String(other)), dataaccess::Error);
  query.close();
  query.setConnectionString(qtedge::toU16String(other));
  query.open();
  EXPECT_EQ(names(query), listed);
  EXPECT_EQ(logins(), 2u);
}

// The rows are kept in one buffer: every value of every row is read back by its column, NULL as the empty text.
TEST_F(QueryAgainstServer, ReadsEachValueOfEachRowByItsColumn) {
  writeLink(testsupport::sqlLoginInitString(server_));
  Query query;
  prepare(query, QStringLiteral("select name, dbid, null as nothing, name + N'_tail' as tailed from "
                                "master..sysdatabases where name in (N'master', N'model') order by name"));
  query.open();
  std::vector<std::vector<std::u16string>> rows;
  for (query.first(); !query.eof(); query.next())
    rows.push_back({query.fieldByName(u"NAME"), query.fieldByName(u"dbid"), query.fieldByName(u"nothing"),
                    query.fieldByName(u"tailed")});
  EXPECT_EQ(rows, (std::vector<std::vector<std::u16string>>{{u"master", u"1", u"", u"master_tail"},
                                                           {u"model", u"3", u"", u"model_tail"}}));
}

TEST_F(QueryAgainstServer, NoConnectionStringSendsNothing) {
  Query query;
  query.addSql(u"select name from master..sysdatabases");
  EXPECT_EQ(errorOf([&] { query.open(); }), "Missing Connection or ConnectionString");
  EXPECT_EQ(errorOf([&] { query.execSQL(); }), "Missing Connection or ConnectionString");
  EXPECT_FALSE(query.isOpen());
  EXPECT_EQ(logins(), 0u);
  EXPECT_TRUE(server_.journalBatches().empty());
}

TEST_F(QueryAgainstServer, DataLinkFilesThatCannotBeUsedNameTheFile) {
  struct Case {
    const char* name;
    std::function<void()> scene;
    const char* says;
  };
  const std::vector<Case> cases{
      {"no file", [&] { std::filesystem::remove(udlPath()); }, "找不到数据链接文件"},
      {"empty file", [&] { writeBytes(""); }, "是空的"},
      {"not a data link", [&] { writeBytes("<html>not a link</html>"); }, "不是数据链接文件"},
      {"broken init string", [&] { writeLink("Provider=SQLOLEDB.1;Password=\"unclosed"); }, "不是数据链接文件"},
      {"other provider", [&] { writeLink("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\db.mdb"); },
       "Microsoft.Jet.OLEDB.4.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.scene();
    Query query;
    prepare(query, QStringLiteral("select name from master..sysdatabases"));
    const QString message = errorOf([&] { query.open(); });
    EXPECT_THAT(message.toStdString(), HasSubstr(c.says));
    EXPECT_THAT(message.toStdString(), HasSubstr(udlPath().string()));
    EXPECT_FALSE(query.isOpen());
  }
  EXPECT_EQ(logins(), 0u);
}

TEST_F(QueryAgainstServer, AWrongPasswordIsRefusedWithTheServersText) {
  writeLink(testsupport::sqlLoginInitString(server_, "sa", "Wrong-password-1"));
  Query query;
  prepare(query, QStringLiteral("select name from master..sysdatabases"));
  const QString message = errorOf([&] { query.open(); });
  EXPECT_EQ(message, "Login failed for user 'sa'");
  EXPECT_THAT(message.toStdString(), Not(HasSubstr("Wrong-password-1")));
  EXPECT_FALSE(query.isOpen());
}

TEST_F(QueryAgainstServer, ConnectingIsRetriedUntilItSucceedsAndThenKept) {
  writeBytes("");
  Query query;
  prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
  EXPECT_THAT(errorOf([&] { query.open(); }).toStdString(), HasSubstr("是空的"));
  writeLink(testsupport::sqlLoginInitString(server_, "sa", "Wrong-password-1"));
  EXPECT_EQ(errorOf([&] { query.open(); }), "Login failed for user 'sa'");

  writeLink(testsupport::sqlLoginInitString(server_));
  query.open();
  EXPECT_THAT(names(query), testing::Contains("master"));

  // Saved after the first success: not read again while the connection serves.
  writeLink(testsupport::sqlLoginInitString(server_, "sa", "Wrong-password-1"));
  prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
  query.open();
  query.clearSql();
  query.addSql(u"print 'still here'");
  query.execSQL();
  EXPECT_EQ(logins(), 2u);  // the refused attempt and the one that succeeded
}

TEST_F(QueryAgainstServer, ADroppedConnectionFailsOneCallThenComesBackWithTheFirstProperties) {
  writeLink(testsupport::sqlLoginInitString(server_));
  Query query;
  prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
  query.open();
  const QStringList listed = names(query);

  writeBytes("");  // a data link changed since must not matter
  server_.restart();
  prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
  EXPECT_THAT(errorOf([&] { query.open(); }).toStdString(), StartsWith("与服务器的连接已断开"));
  EXPECT_FALSE(query.isOpen());
  query.open();
  EXPECT_EQ(names(query), listed);
}

TEST_F(QueryAgainstServer, AnErrorOfALaterStatementFailsTheCall) {
  writeLink(testsupport::sqlLoginInitString(server_));
  Query query;
  prepare(query, QStringLiteral("select 1 as a print 'note' raiserror('the second one fails', 16, 1) "
                                "raiserror('and a third', 16, 1) select 2 as b"));
  EXPECT_EQ(errorOf([&] { query.execSQL(); }), "the second one fails");

  // Messages of severity 10 and below are not errors.
  prepare(query, QStringLiteral("print 'hello' raiserror('only a note.', 10, 1) select 1 as a"));
  query.execSQL();
}

TEST_F(QueryAgainstServer, ABatchWhoseFirstStatementFailsRunsToItsEnd) {
  writeLink(testsupport::sqlLoginInitString(server_));
  Query query;
  // The long message fills the first packet, so the refusal reaches the client while the server is still busy
  // with the rest of the batch, as a server walking many databases would be.
  prepare(query, "raiserror('the first database refuses', 16, 1) print '" + QString(2100, u'x') +
                     "' waitfor delay '00:00:01' create database after_first "
                     "raiserror('so does another', 16, 1) create database after_second");
  EXPECT_EQ(errorOf([&] { query.execSQL(); }), "the first database refuses");
  EXPECT_TRUE(databaseExists("after_first"));
  EXPECT_TRUE(databaseExists("after_second"));
  EXPECT_FALSE(anyAttention());

  // Opening such a batch reads the rows that follow through the same way, and fails with the refusal.
  prepare(query, QStringLiteral("raiserror('refused', 16, 1) select name from master..sysdatabases"));
  EXPECT_EQ(errorOf([&] { query.open(); }), "refused");
  EXPECT_FALSE(query.isOpen());

  // The connection is still in order for the next action.
  prepare(query, QStringLiteral("select name from master..sysdatabases where name = 'after_first'"));
  query.open();
  EXPECT_EQ(names(query), QStringList{"after_first"});
}

// The server sends the cause of a refused backup together with 3013 "BACKUP DATABASE is terminating abnormally.";
// the error raised is the cause, with its number.
TEST_F(QueryAgainstServer, ARefusalIsRaisedWithTheServersCauseAndItsNumber) {
  writeLink(testsupport::sqlLoginInitString(server_));
  Query query;
  prepare(query, QStringLiteral("backup database master to disk = N'D:\\no such folder\\master.bak' with init"));
  try {
    query.execSQL();
    FAIL() << "no error raised";
  } catch (const dataaccess::Error& e) {
    EXPECT_EQ(e.message(), u"Cannot open backup device 'D:\\no such folder\\master.bak'. Operating "
                           u"system error 3(The system cannot find the path specified.)");
    EXPECT_EQ(e.nativeError(), 3201);
    EXPECT_FALSE(e.sqlState().empty());
  }
}

TEST_F(QueryAgainstServer, ACommandTimeOutCancelsTheRequest) {
  writeLink(testsupport::sqlLoginInitString(server_));
  Query query;
  EXPECT_EQ(query.commandTimeout(), 30);
  query.setCommandTimeout(1);
  prepare(query, QStringLiteral("waitfor delay '00:00:05' create database too_late"));
  QElapsedTimer timer;
  timer.start();
  EXPECT_THAT(errorOf([&] { query.execSQL(); }).toStdString(), HasSubstr("Timeout expired"));
  EXPECT_LT(timer.elapsed(), 4000);
  EXPECT_TRUE(anyAttention());

  prepare(query, QStringLiteral("select name from master..sysdatabases where name = 'too_late'"));
  query.open();
  EXPECT_TRUE(query.eof());
  EXPECT_EQ(logins(), 1u);
}

TEST_F(QueryAgainstServer, NamesComeBackExactlyAsTheServerHoldsThem) {
  writeLink(testsupport::sqlLoginInitString(server_));
  const QString name = QString::fromUtf8("it's [a] \"库\" 名 𝔘");
  QString bracketed = name;
  bracketed.replace("]", "]]");
  QString literal = name;
  literal.replace("'", "''");
  Query query;
  prepare(query, "create database [" + bracketed + "]");
  query.execSQL();
  prepare(query, "select name from master..sysdatabases where name = N'" + literal + "'");
  query.open();
  EXPECT_EQ(names(query), QStringList{name});
}

TEST_F(QueryAgainstServer, AMissingPasswordIsAskedForAndCancellingIsSilent) {
  const std::string withoutPassword =
      "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=master;Data Source=127.0.0.1," +
      std::to_string(server_.port());
  writeLink(withoutPassword);
  Query query;
  prepare(query, QStringLiteral("select name from master..sysdatabases"));
  EXPECT_THROW(query.open(), dataaccess::SilentAbort);  // no prompt installed

  QStringList asked;
  query.setPasswordPrompt([&](const std::u16string& login, const std::u16string& server) -> std::optional<std::u16string> {
    asked << qtedge::toQString(login + u"@" + server);
    return std::nullopt;
  });
  EXPECT_THROW(query.open(), dataaccess::SilentAbort);
  EXPECT_EQ(logins(), 0u);

  query.setPasswordPrompt([&](const std::u16string&, const std::u16string&) -> std::optional<std::u16string> {
    return qtedge::toU16String(q(server_.saPassword()));
  });
  query.open();
  EXPECT_FALSE(query.eof());
  EXPECT_EQ(asked, QStringList{"sa@127.0.0.1," + QString::number(server_.port())});

  // The prompt is the query's own: another query, given none, does not ask.
  Query other;
  prepare(other, QStringLiteral("select name from master..sysdatabases"));
  EXPECT_THROW(other.open(), dataaccess::SilentAbort);
}

// A listener that takes connections and never says a word, not even to the client's PRELOGIN.
class MuteListener {
 public:
  MuteListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
  }
  ~MuteListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Servers that never get as far as answering the login: each error is the layer's own, names the server as the
// data link gives it, and comes within the data link's Connect Timeout.
TEST_F(QueryAgainstServer, ServersThatDoNotAnswerTheLoginAreNamedWithinTheConnectTimeout) {
  testsupport::StandinOptions closing;
  closing.extraArguments = {"--login-fault", "close"};
  testsupport::StandinServer closingServer(closing);
  testsupport::StandinOptions silent;
  silent.extraArguments = {"--login-fault", "silent"};
  testsupport::StandinServer silentServer(silent);
  MuteListener mute;
  const QString unreachable = QStringLiteral(
      "：找不到它，或者它没有运行、不接受连接，请检查数据链接中的服务器名称和端口");
  const QString closed =
      QStringLiteral("在登录过程中关闭了连接，请确认它是正常运行的 SQL Server（Unexpected EOF from the server）");
  const QString silence =
      QStringLiteral("在 2 秒内没有回应登录（数据链接的连接超时），请检查它是否正常运行（Timeout expired）");

  struct Case {
    const char* name;
    int port;
    QString message;  // after the server's name
  };
  const std::vector<Case> cases{
      {"nobody listens", testsupport::freePort(), unreachable},
      {"closes on the login", closingServer.port(), closed},
      {"never answers the login", silentServer.port(), silence},
      {"never answers at all", mute.port(), silence},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dataSource = QStringLiteral("127.0.0.1,%1").arg(c.port);
    writeLink("Provider=SQLOLEDB.1;Password=" + server_.saPassword() +
              ";User ID=sa;Connect Timeout=2;Data Source=" + dataSource.toStdString());
    Query query;
    prepare(query, QStringLiteral("select name from master..sysdatabases"));
    QElapsedTimer timer;
    timer.start();
    const QString message = errorOf([&] { query.open(); });
    EXPECT_LT(timer.elapsed(), 3500);
    const QString named = c.message == unreachable ? QStringLiteral("无法访问服务器“%1”").arg(dataSource)
                                                   : QStringLiteral("服务器“%1”").arg(dataSource);
    EXPECT_EQ(message, named + c.message);
    EXPECT_THAT(message.toStdString(), Not(HasSubstr(server_.saPassword())));
  }
  // The closing and the silent server each received the login and answered nothing.
  for (const auto* s : {&closingServer, &silentServer}) {
    const auto journal = s->journal();
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_TRUE(s->journalBatches().empty());
  }
}

// A server that ends the connection cleanly (TLS's close_notify, then the close) while a batch runs: the call ends
// with the layer's own words for it, not after the driver has spun on the closed session, and the next call
// connects again. The connection's first batch is the layer's question about the session's encryption; the
// second, the caller's.
TEST_F(QueryAgainstServer, AServerThatClosesTheSessionDuringABatchIsSaidToHaveClosedIt) {
  struct Case {
    const char* name;
    const char* batch;
    QString message;
  };
  const std::vector<Case> cases{
      {"at the question after the login", "1",
       QStringLiteral("在登录后随即关闭了连接，没有在它上面执行任何语句，请确认它是正常运行的 SQL Server")},
      {"at the caller's batch", "2",
       QStringLiteral("服务器在执行过程中关闭了连接：已报告完成的操作已经执行，其余的操作可能执行了，也可能没有，"
                      "请查看服务器上的结果；再次操作时会重新连接")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::StandinOptions closing;
    closing.extraArguments = {"--close-at-batch", c.batch};
    testsupport::StandinServer closingServer(closing);
    const std::string dataSource = "127.0.0.1," + std::to_string(closingServer.port());
    writeLink("Provider=SQLOLEDB.1;Password=" + closingServer.saPassword() + ";User ID=sa;Data Source=" + dataSource);
    Query query;
    for (int call = 1; call <= 2; ++call) {
      SCOPED_TRACE(call);
      prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
      const QString message = errorOf([&] { query.open(); });
      EXPECT_THAT(message.toStdString(), testing::EndsWith(c.message.toStdString()));
      EXPECT_EQ(closingServer.journalCount("login"), size_t(call));
    }
  }
}

// A server gone for good: the call that finds the connection broken says so, and so does every later one until
// the server is back; then the first connection's properties serve again.
TEST_F(QueryAgainstServer, AServerThatStaysAwaySaysTheConnectionIsGone) {
  writeLink(testsupport::sqlLoginInitString(server_));
  Query query;
  prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
  query.open();
  const QStringList listed = names(query);

  server_.stop();
  writeBytes("garbage");
  prepare(query, QStringLiteral("select name from master..sysdatabases order by name"));
  EXPECT_THAT(errorOf([&] { query.open(); }).toStdString(), StartsWith("与服务器的连接已断开"));
  const QString again = errorOf([&] { query.open(); });
  EXPECT_EQ(again, QStringLiteral("与服务器的连接已断开，重新连接失败：无法访问服务器“127.0.0.1,%1”：找不到它，或者它没有"
                                  "运行、不接受连接，请检查数据链接中的服务器名称和端口")
                       .arg(server_.port()));

  server_.restart();
  query.open();
  EXPECT_EQ(names(query), listed);
}

}  // namespace
