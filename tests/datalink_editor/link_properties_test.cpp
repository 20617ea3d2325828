// What the pages change in a data link's properties, and what "确定" makes of them.

#include "datalink-editor/link_properties.h"
#include "datalink-editor/providers.h"
#include "datalink-editor/saved_form.h"

#include "named_case.h"
#include "print_qstring.h"
#include "qt_edge/qt_text.h"
#include "text/unicode.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

using datalinkeditor::LinkProperties;

dataaccess::InitProperties parsed(const char* text) {
  const auto properties = dataaccess::parseInitString(text::fromUtf8(text));
  if (!properties) ADD_FAILURE() << "fixture does not parse: " << text;
  return properties.value_or(dataaccess::InitProperties{});
}

QString composed(const dataaccess::InitProperties& properties) {
  return qtedge::toQString(dataaccess::composeInitString(properties));
}

const char WindowsSqlLogin[] =
    "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db;Data Source=srv";

struct EditCase : testsupport::NamedCase {
  const char* before;
  std::function<void(LinkProperties&)> edit;
  const char* after;
};

class PageEdit : public testing::TestWithParam<EditCase> {};

TEST_P(PageEdit, ChangesOnlyWhatThePageShows) {
  LinkProperties properties(parsed(GetParam().before));
  GetParam().edit(properties);
  EXPECT_EQ(composed(properties.all()), QString::fromUtf8(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageEdit,
    testing::Values(
        EditCase{"serverInPlace", WindowsSqlLogin, [](auto& p) { p.setServer(QStringLiteral("db01\\SQL2019,1433")); },
                 "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db;"
                 "Data Source=db01\\SQL2019,1433"},
        EditCase{"emptyServerRemoved", WindowsSqlLogin, [](auto& p) { p.setServer({}); },
                 "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db"},
        EditCase{"newServerAppended", "Provider=SQLOLEDB.1", [](auto& p) { p.setServer(QStringLiteral("srv")); },
                 "Provider=SQLOLEDB.1;Data Source=srv"},
        EditCase{"repeatedKeyOneValue", "Data Source=a;Provider=SQLOLEDB.1;data source=b",
                 [](auto& p) { p.setServer(QStringLiteral("c")); }, "Provider=SQLOLEDB.1;data source=c"},
        EditCase{"integratedDropsPassword", WindowsSqlLogin, [](auto& p) { p.setIntegratedSecurity(true); },
                 "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=db;Data Source=srv;"
                 "Integrated Security=SSPI"},
        EditCase{"specifiedDropsIntegrated", "Provider=SQLNCLI11.1;Integrated Security=SSPI;User ID=\"\"",
                 [](auto& p) { p.setIntegratedSecurity(false); }, "Provider=SQLNCLI11.1;User ID=\"\""},
        EditCase{"emptyPasswordTypedRemoved", WindowsSqlLogin, [](auto& p) { p.setPassword({}); },
                 "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=db;Data Source=srv"},
        EditCase{"blankPasswordIsEmptyValue", WindowsSqlLogin, [](auto& p) { p.setBlankPassword(true); },
                 "Provider=SQLOLEDB.1;Password=\"\";Persist Security Info=True;User ID=sa;Initial Catalog=db;"
                 "Data Source=srv"},
        EditCase{"savePasswordOff", WindowsSqlLogin, [](auto& p) { p.setSavePassword(false); },
                 "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=False;User ID=sa;Initial Catalog=db;"
                 "Data Source=srv"},
        EditCase{"quotedUser", "Provider=SQLOLEDB.1", [](auto& p) { p.setUser(QStringLiteral("a b;c")); },
                 "Provider=SQLOLEDB.1;User ID=\"a b;c\""},
        EditCase{"allPageRowEdits", "Provider=SQLOLEDB.1;Packet Size=4096",
                 [](auto& p) {
                   p.setValue(1, QStringLiteral("8192"));
                   p.append({u"Connect Timeout", u"5"});
                   p.setKey(0, QStringLiteral("Provider"));
                 },
                 "Provider=SQLOLEDB.1;Packet Size=8192;Connect Timeout=5"}),
    testsupport::caseName);

TEST(PageRead, ShowsTheWindowsEditorsProperties) {
  const LinkProperties login(parsed(WindowsSqlLogin));
  EXPECT_EQ(login.provider(), QStringLiteral("SQLOLEDB.1"));
  EXPECT_EQ(login.server(), QStringLiteral("srv"));
  EXPECT_FALSE(login.integratedSecurity());
  EXPECT_EQ(login.user(), QStringLiteral("sa"));
  EXPECT_EQ(login.password(), QStringLiteral("pw"));
  EXPECT_FALSE(login.blankPassword());
  EXPECT_TRUE(login.savePassword());
  EXPECT_EQ(login.database(), QStringLiteral("db"));

  const LinkProperties integrated(parsed("Provider=SQLNCLI11.1;Integrated Security=SSPI;Persist Security Info=False;"
                                         "User ID=\"\";Password=\"\""));
  EXPECT_TRUE(integrated.integratedSecurity());
  EXPECT_TRUE(integrated.blankPassword());
  EXPECT_FALSE(integrated.savePassword());
}

struct SaveCase : testsupport::NamedCase {
  const char* all;
  const char* saved;
  bool holdsPassword;
};

class Saving : public testing::TestWithParam<SaveCase> {};

TEST_P(Saving, WritesInTheWindowsOrderAndThePasswordOnlyWhenAllowed) {
  const auto saved = datalinkeditor::savedProperties(parsed(GetParam().all));
  EXPECT_EQ(composed(saved), QString::fromUtf8(GetParam().saved));
  EXPECT_EQ(datalinkeditor::holdsPassword(saved), GetParam().holdsPassword);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Saving,
    testing::Values(
        SaveCase{"windowsFileAsItIs", WindowsSqlLogin, WindowsSqlLogin, true},
        SaveCase{"typedInAnyOrder",
                 "Data Source=srv;Initial Catalog=db;User ID=sa;Provider=SQLOLEDB.1;Persist Security Info=True;"
                 "Password=pw",
                 WindowsSqlLogin, true},
        SaveCase{"passwordNotAllowed",
                 "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=False;User ID=sa;Data Source=srv",
                 "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Data Source=srv", false},
        SaveCase{"passwordWithoutPersistProperty", "Provider=SQLOLEDB.1;User ID=sa;Password=pw",
                 "Provider=SQLOLEDB.1;User ID=sa", false},
        SaveCase{"blankPasswordIsNoSecret", "Provider=SQLOLEDB.1;Persist Security Info=True;Password=\"\"",
                 "Provider=SQLOLEDB.1;Password=\"\";Persist Security Info=True", false},
        SaveCase{"othersKeepTheirOrderAfterTheKnownOnes",
                 "Provider=SQLNCLI11.1;Initial File Name=\"\";Integrated Security=SSPI;Server SPN=\"\";"
                 "Data Source=HOST\\INSTANCE;Persist Security Info=False",
                 "Provider=SQLNCLI11.1;Integrated Security=SSPI;Persist Security Info=False;"
                 "Data Source=HOST\\INSTANCE;Initial File Name=\"\";Server SPN=\"\"",
                 false}),
    testsupport::caseName);

TEST(Saving, DropsRowsWithoutName) {
  LinkProperties properties(parsed("Provider=SQLOLEDB.1"));
  properties.append({u"  ", u"x"});
  EXPECT_EQ(composed(datalinkeditor::savedProperties(properties.all())), QStringLiteral("Provider=SQLOLEDB.1"));
}

// The checks connect with what the pages hold, the password included even where it is not to be saved; a named
// login without one gets an empty password rather than a prompt the editor does not have.
TEST(CheckConnection, UsesExactlyWhatThePagesHold) {
  EXPECT_EQ(LinkProperties(parsed("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=pw"))
                .connectionString(),
            QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=pw"));
  EXPECT_EQ(LinkProperties(parsed("Provider=SQLOLEDB.1;User ID=sa;Data Source=srv")).connectionString(),
            QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Data Source=srv;Password=\"\""));
  EXPECT_EQ(LinkProperties(parsed("Provider=SQLOLEDB.1;Integrated Security=SSPI;User ID=sa")).connectionString(),
            QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;User ID=sa"));
  EXPECT_EQ(LinkProperties(parsed("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=ma;initial catalog=x"))
                .databaseListConnectionString(),
            QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI"));
}

TEST(Providers, KnownByNameWhateverTheVersionOrCase) {
  const auto name = [](const char* provider) -> QString {
    const auto index = datalinkeditor::knownProviderIndex(QString::fromLatin1(provider));
    return index ? datalinkeditor::knownProviders()[*index].id : QStringLiteral("-");
  };
  EXPECT_EQ(name("SQLOLEDB.1"), QStringLiteral("SQLOLEDB.1"));
  EXPECT_EQ(name("sqloledb"), QStringLiteral("SQLOLEDB.1"));
  EXPECT_EQ(name("MSOLEDBSQL"), QStringLiteral("MSOLEDBSQL.1"));
  EXPECT_EQ(name("MSDASQL.1"), QStringLiteral("MSDASQL.1"));
  EXPECT_EQ(name("SQLNCLI11.1"), QStringLiteral("SQLNCLI11.1"));
  EXPECT_EQ(name("MSOLEDBSQL19.1"), QStringLiteral("MSOLEDBSQL19.1"));
  EXPECT_EQ(name("msoledbsql19"), QStringLiteral("MSOLEDBSQL19.1"));
  EXPECT_EQ(name("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("-"));
  EXPECT_EQ(name(""), QStringLiteral("-"));
  EXPECT_EQ(datalinkeditor::defaultProvider().id, QStringLiteral("SQLOLEDB.1"));
}

// Rows as "key=value", a provider's default marked with "*".
QString rowsText(const std::vector<datalinkeditor::ListedProperty>& rows) {
  QStringList texts;
  for (const auto& row : rows) {
    texts << qtedge::toQString(row.property.key + u'=' + row.property.value + (row.index ? u"" : u"*"));
  }
  return texts.join(QStringLiteral(" | "));
}

std::vector<datalinkeditor::ListedProperty> asDefaults(const dataaccess::InitProperties& properties) {
  std::vector<datalinkeditor::ListedProperty> rows;
  for (const auto& property : properties) rows.push_back({property, std::nullopt});
  return rows;
}

struct DefaultsCase : testsupport::NamedCase {
  const char* provider;
  const char* defaults;
};

class ProviderDefaults : public testing::TestWithParam<DefaultsCase> {};

TEST_P(ProviderDefaults, AreTheEncryptionPropertiesTheProviderKnows) {
  EXPECT_EQ(rowsText(asDefaults(datalinkeditor::providerDefaults(QString::fromUtf8(GetParam().provider)))),
            QString::fromUtf8(GetParam().defaults));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProviderDefaults,
    testing::Values(
        DefaultsCase{"sqloledb", "SQLOLEDB.1", "Use Encryption for Data=False* | Trust Server Certificate=False*"},
        DefaultsCase{"sqloledbAnyCase", "sqloledb", "Use Encryption for Data=False* | Trust Server Certificate=False*"},
        DefaultsCase{"nativeClient", "SQLNCLI11.1",
                     "Use Encryption for Data=False* | Trust Server Certificate=False*"},
        DefaultsCase{"driver18AndOlder", "MSOLEDBSQL.1",
                     "Use Encryption for Data=False* | Trust Server Certificate=False*"},
        DefaultsCase{"driver19", "MSOLEDBSQL19.1",
                     "Use Encryption for Data=Mandatory* | Trust Server Certificate=False* | Host Name In Certificate=*"},
        DefaultsCase{"driver19WithoutVersion", "MSOLEDBSQL19",
                     "Use Encryption for Data=Mandatory* | Trust Server Certificate=False* | Host Name In Certificate=*"},
        DefaultsCase{"odbc", "MSDASQL.1", ""}, DefaultsCase{"unknown", "Microsoft.Jet.OLEDB.4.0", ""},
        DefaultsCase{"none", "", ""}),
    testsupport::caseName);

struct ListedCase : testsupport::NamedCase {
  const char* link;
  std::function<void(LinkProperties&)> edit;
  const char* rows;
};

class AllPageRows : public testing::TestWithParam<ListedCase> {};

TEST_P(AllPageRows, AreTheLinksPropertiesThenTheDefaultsItDoesNotHold) {
  LinkProperties properties(parsed(GetParam().link));
  GetParam().edit(properties);
  EXPECT_EQ(rowsText(properties.listed()), QString::fromUtf8(GetParam().rows));
}

const auto Unchanged = [](LinkProperties&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, AllPageRows,
    testing::Values(
        ListedCase{"defaultsAfterTheLinks", "Provider=SQLOLEDB.1;Data Source=srv", Unchanged,
                   "Provider=SQLOLEDB.1 | Data Source=srv | Use Encryption for Data=False* | "
                   "Trust Server Certificate=False*"},
        ListedCase{"linksOwnValueWins", "Provider=MSOLEDBSQL19.1;use encryption for data=Optional", Unchanged,
                   "Provider=MSOLEDBSQL19.1 | use encryption for data=Optional | Trust Server Certificate=False* | "
                   "Host Name In Certificate=*"},
        ListedCase{"switchingProvider", "Provider=SQLOLEDB.1;Trust Server Certificate=True",
                   [](auto& p) { p.setProvider(QStringLiteral("MSOLEDBSQL19.1")); },
                   "Provider=MSOLEDBSQL19.1 | Trust Server Certificate=True | Use Encryption for Data=Mandatory* | "
                   "Host Name In Certificate=*"},
        ListedCase{"switchingToOdbc", "Provider=SQLOLEDB.1;Data Source=srv",
                   [](auto& p) { p.setProvider(QStringLiteral("MSDASQL.1")); }, "Provider=MSDASQL.1 | Data Source=srv"},
        ListedCase{"noProvider", "Data Source=srv", Unchanged, "Data Source=srv"}),
    testsupport::caseName);

}  // namespace
