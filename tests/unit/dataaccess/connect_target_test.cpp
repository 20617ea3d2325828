#include "dataaccess/connect_target.h"

#include "dataaccess/error.h"
#include "dataaccess/udl_file.h"
#include "printers.h"
#include "qt_edge/qt_text.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using dataaccess::OdbcConnectTarget;
using dataaccess::resolveConnectTarget;

const std::vector<std::u16string> Drivers{u"FreeTDS"};

class ConnectionSource : public testing::Test {
 protected:
  std::u16string writeLink(const std::u16string& initString) {
    const QString path = dir_.filePath(QStringLiteral("link.udl"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(dataaccess::writeUdl(initString)));
    return qtedge::toU16String(path);
  }
  QTemporaryDir dir_;
};

TEST_F(ConnectionSource, TakesTheFilesPropertiesAndThoseBesideTheFileName) {
  const std::u16string path = writeLink(
      u"Provider=SQLOLEDB.1;Password=pw;User ID=sa;Initial Catalog=db;Data Source=srv,1500;Connect Timeout=4");
  EXPECT_EQ(resolveConnectTarget(u"FILE NAME=" + path, Drivers, {}),
            (OdbcConnectTarget{u"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;Database={db};UID={sa};"
                               u"PWD={pw};Encryption=require;",
                               4, u"srv,1500", dataaccess::FreeTdsEncryption{{u"srv", u"", u"1500"}, false}}));
  EXPECT_EQ(resolveConnectTarget(u"File Name=\"" + path + u"\";Initial Catalog=other", Drivers, {}).connectionString,
            u"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;Database={other};UID={sa};PWD={pw};"
            u"Encryption=require;");
}

TEST_F(ConnectionSource, PassesAnOdbcConnectionStringOn) {
  EXPECT_EQ(resolveConnectTarget(u"Driver={FreeTDS};Server=h;PWD={a;b}", Drivers, {}),
            (OdbcConnectTarget{u"Driver={FreeTDS};Server=h;PWD={a;b};", 15, {}}));
  EXPECT_EQ(resolveConnectTarget(u"Provider=SQLOLEDB;Data Source=h", Drivers, {}).connectionString,
            u"Driver={FreeTDS};Server={h};Port={1433};TDS_Version=7.4;Encryption=require;");
}

TEST_F(ConnectionSource, AsksForAMissingPasswordAndKeepsItOutOfTheFile) {
  const std::u16string path = writeLink(u"Provider=SQLOLEDB.1;User ID=sa;Data Source=srv");
  std::u16string asked;
  const auto target =
      resolveConnectTarget(u"FILE NAME=" + path, Drivers,
                           [&](const std::u16string& login, const std::u16string& server) -> std::optional<std::u16string> {
                             asked = login + u'@' + server;
                             return u"typed;pw";
                           });
  EXPECT_EQ(asked, u"sa@srv");
  EXPECT_EQ(target.connectionString,
            u"Driver={FreeTDS};Server={srv};Port={1433};TDS_Version=7.4;UID={sa};PWD={typed;pw};Encryption=require;");
  EXPECT_THROW(resolveConnectTarget(u"FILE NAME=" + path, Drivers, {}), dataaccess::SilentAbort);
}

TEST_F(ConnectionSource, ALinkThatCannotBeServedIsRefusedBeforeThePasswordIsAsked) {
  const std::u16string path =
      writeLink(u"Provider=MSOLEDBSQL19;User ID=sa;Data Source=srv;Use Encryption for Data=Strict");
  bool asked = false;
  EXPECT_THROW(resolveConnectTarget(u"FILE NAME=" + path, Drivers,
                                    [&](const std::u16string&, const std::u16string&) -> std::optional<std::u16string> {
                                      asked = true;
                                      return u"pw";
                                    }),
               dataaccess::Error);
  EXPECT_FALSE(asked);
}

TEST_F(ConnectionSource, NoDriverAndUnrepresentableValuesAreExplained) {
  const std::u16string path = writeLink(u"Provider=SQLOLEDB.1;User ID=sa;Password=\"a};b\";Data Source=s");
  const auto message = [&](const std::vector<std::u16string>& Drivers) {
    try {
      resolveConnectTarget(u"FILE NAME=" + path, Drivers, {});
    } catch (const dataaccess::Error& e) {
      return text::toUtf8(e.message());
    }
    return std::string("no error");
  };
  EXPECT_THAT(message({}), testing::HasSubstr("FreeTDS"));
  EXPECT_THAT(message(Drivers), testing::AllOf(testing::HasSubstr("Password"), testing::Not(testing::HasSubstr("a};b"))));
  // Another property's refusal names the character in the way, a control character by its code.
  writeLink(u"Provider=SQLOLEDB.1;Initial Catalog=\"a};b\";Data Source=s");
  EXPECT_THAT(message(Drivers), testing::AllOf(testing::HasSubstr("“Initial Catalog”"), testing::HasSubstr("“}”（U+007D）")));
  static constexpr char16_t nul[] = u"Provider=SQLOLEDB.1;User ID=\"a\0;b\";Data Source=s";
  writeLink(std::u16string(nul, std::size(nul) - 1));
  EXPECT_THAT(message(Drivers), testing::AllOf(testing::HasSubstr("“User ID”"), testing::HasSubstr("字符U+0000无法")));
}

}  // namespace
