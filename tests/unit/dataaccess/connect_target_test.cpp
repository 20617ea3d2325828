#include "dataaccess/connect_target.h"

#include "dataaccess/error.h"
#include "dataaccess/udl_file.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using dataaccess::OdbcConnectTarget;
using dataaccess::resolveConnectTarget;

const QStringList Drivers{QStringLiteral("FreeTDS")};

class ConnectionSource : public testing::Test {
 protected:
  QString writeLink(const QString& initString) {
    const QString path = dir_.filePath(QStringLiteral("link.udl"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(dataaccess::writeUdl(initString));
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(ConnectionSource, TakesTheFilesPropertiesAndThoseBesideTheFileName) {
  const QString path = writeLink(QStringLiteral(
      "Provider=SQLOLEDB.1;Password=pw;User ID=sa;Initial Catalog=db;Data Source=srv,1500;Connect Timeout=4"));
  EXPECT_EQ(resolveConnectTarget("FILE NAME=" + path, Drivers, {}),
            (OdbcConnectTarget{"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;Database={db};UID={sa};"
                               "PWD={pw};Encryption=require;",
                               4, "srv,1500", dataaccess::FreeTdsEncryption{{"srv", "", "1500"}, false}}));
  EXPECT_EQ(resolveConnectTarget("File Name=\"" + path + "\";Initial Catalog=other", Drivers, {}).connectionString,
            "Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;Database={other};UID={sa};PWD={pw};"
            "Encryption=require;");
}

TEST_F(ConnectionSource, PassesAnOdbcConnectionStringOn) {
  EXPECT_EQ(resolveConnectTarget("Driver={FreeTDS};Server=h;PWD={a;b}", Drivers, {}),
            (OdbcConnectTarget{"Driver={FreeTDS};Server=h;PWD={a;b};", 15, {}}));
  EXPECT_EQ(resolveConnectTarget("Provider=SQLOLEDB;Data Source=h", Drivers, {}).connectionString,
            "Driver={FreeTDS};Server={h};TDS_Version=7.4;");
}

TEST_F(ConnectionSource, AsksForAMissingPasswordAndKeepsItOutOfTheFile) {
  const QString path = writeLink(QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Data Source=srv"));
  QString asked;
  const auto target = resolveConnectTarget("FILE NAME=" + path, Drivers,
                                        [&](const QString& login, const QString& server) -> std::optional<QString> {
                                          asked = login + '@' + server;
                                          return QStringLiteral("typed;}");
                                        });
  EXPECT_EQ(asked, "sa@srv");
  EXPECT_EQ(target.connectionString,
            "Driver={FreeTDS};Server={srv};TDS_Version=7.4;UID={sa};PWD={typed;}};Encryption=require;");
  EXPECT_THROW(resolveConnectTarget("FILE NAME=" + path, Drivers, {}), dataaccess::SilentAbort);
}

TEST_F(ConnectionSource, ALinkThatCannotBeServedIsRefusedBeforeThePasswordIsAsked) {
  const QString path =
      writeLink(QStringLiteral("Provider=MSOLEDBSQL19;User ID=sa;Data Source=srv;Use Encryption for Data=Strict"));
  bool asked = false;
  EXPECT_THROW(resolveConnectTarget("FILE NAME=" + path, Drivers,
                                    [&](const QString&, const QString&) -> std::optional<QString> {
                                      asked = true;
                                      return QStringLiteral("pw");
                                    }),
               dataaccess::Error);
  EXPECT_FALSE(asked);
}

TEST_F(ConnectionSource, NoDriverAndUnrepresentableValuesAreExplained) {
  const QString path = writeLink(QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=\"a};b\";Data Source=s"));
  const auto message = [&](const QStringList& Drivers) {
    try {
      resolveConnectTarget("FILE NAME=" + path, Drivers, {});
    } catch (const dataaccess::Error& e) {
      return e.message().toStdString();
    }
    return std::string("no error");
  };
  EXPECT_THAT(message({}), testing::HasSubstr("FreeTDS"));
  EXPECT_THAT(message(Drivers), testing::AllOf(testing::HasSubstr("PWD"), testing::Not(testing::HasSubstr("a};b"))));
}

}  // namespace
