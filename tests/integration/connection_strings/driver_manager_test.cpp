// What unixODBC's driver manager makes of the connection strings the tool composes from hostile values in each
// field of a data link: which driver it loads, which attributes it sets on it, what it hands on. The drivers are
// the tests' own (tests/odbc_driver), registered in a private odbcinst.ini under the names the tool picks: the
// recording one writes down what it was given and refuses the connection quoting the whole string back; the
// canary marks that it was loaded, which it must never be.

#include "data_link_file.h"
#include "hostile_values.h"

#include "dataaccess/connect_target.h"
#include "dataaccess/driver_connect.h"
#include "dataaccess/error.h"
#include "dataaccess/init_string.h"
#include "dataaccess/odbc_handles.h"
#include "text/strings.h"
#include "text/unicode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using dataaccess::InitProperties;

fs::path registryDir() { return fs::temp_directory_path() / ("quorvel-odbc-registry-" + std::to_string(getpid())); }

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Set before the first ODBC call of the process, which reads the registry from these variables.
class PrivateRegistry : public testing::Environment {
 public:
  void SetUp() override {
    const fs::path dir = registryDir();
    fs::create_directories(dir);
    writeFile(dir / "odbcinst.ini", std::string("[FreeTDS]\nDriver=") + RECORDING_DRIVER +
                                        "\n[ODBC Driver 18 for SQL Server]\nDriver=" + RECORDING_DRIVER +
                                        "\n[Canary]\nDriver=" + CANARY_DRIVER + "\n");
    writeFile(dir / "odbc.ini", "[Recorded]\nDriver=FreeTDS\n[Evil]\nDriver=Canary\n");
    writeFile(dir / "canary.dsn", "[ODBC]\nDRIVER=Canary\n");
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
    setenv("QUORVEL_CANARY_MARK", (dir / "canary-loaded").c_str(), 1);
    setenv("QUORVEL_ODBC_RECORD", (dir / "recorded").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(registryDir(), ignored);
  }
};
const auto* const registry = testing::AddGlobalTestEnvironment(new PrivateRegistry);

std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::u16string fromHex(const std::string& hex) {
  std::u16string text;
  for (size_t at = 0; at + 4 <= hex.size(); at += 4) text += char16_t(std::stoul(hex.substr(at, 4), nullptr, 16));
  return text;
}

// What one connection attempt showed.
struct Attempt {
  std::vector<std::u16string> handedOn;  // the strings the recording driver was given
  std::set<int> attributes;              // the connection attributes set on it
  bool canaryLoaded = false;
  bool fileSaved = false;
  std::string message;  // the error the tool raised
};

Attempt connect(const dataaccess::OdbcConnectTarget& target) {
  const fs::path dir = registryDir();
  fs::remove(dir / "recorded");
  const size_t marks = fileText(dir / "canary-loaded").size();
  Attempt attempt;
  try {
    const dataaccess::OdbcHandle connection(SQL_HANDLE_DBC, dataaccess::environment());
    SQLSetConnectAttrW(connection.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(5)), 0);
    dataaccess::connectDriver(connection.get(), target);
    ADD_FAILURE() << "the recording driver accepted the connection";
  } catch (const dataaccess::Error& e) {
    attempt.message = text::toUtf8(e.message());
  }
  std::istringstream lines(fileText(dir / "recorded"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("connect ")) attempt.handedOn.push_back(fromHex(line.substr(8)));
    if (line.starts_with("attribute ")) attempt.attributes.insert(std::stoi(line.substr(10)));
  }
  attempt.canaryLoaded = fileText(dir / "canary-loaded").size() != marks;
  attempt.fileSaved = fs::exists(dir / "saved.dsn");
  return attempt;
}

std::u16string hostile(const testsupport::HostileValue& value) {
  std::string text = value.text;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"@CANARY@", CANARY_DRIVER},
                                 {"@DIR@", registryDir().string()}}) {
    for (size_t at = text.find(from); at != text.npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  }
  return text::fromUtf8(text);
}

// A field of the data link given the hostile value, in a link of one kind.
struct Field {
  const char* name;
  const char* property;  // as the data link names it
  InitProperties link;   // the rest of the link
  std::vector<std::u16string> drivers;
  bool prompted = false;  // the value is the password the prompt answers with (as QUORVEL_PASSWORD gives it)
  bool dsn = false;       // the value names the DSN, which the manager looks up to find the driver
};

const std::vector<std::u16string> FreeTds{u"FreeTDS"};
const std::vector<std::u16string> Microsoft{u"ODBC Driver 18 for SQL Server"};
const InitProperties SqlLogin{{u"Provider", u"SQLOLEDB.1"}, {u"Data Source", u"srv,1433"}, {u"User ID", u"sa"},
                              {u"Password", u"Secret-pw-1"}, {u"Initial Catalog", u"master"}};
const InitProperties WindowsLogin{{u"Provider", u"SQLNCLI11"}, {u"Integrated Security", u"SSPI"},
                                  {u"Data Source", u"srv"}, {u"Initial Catalog", u"master"}};
const InitProperties Version19{{u"Provider", u"MSOLEDBSQL19"}, {u"Data Source", u"srv,1433"}, {u"User ID", u"sa"},
                               {u"Password", u"Secret-pw-1"}};
const InitProperties Bridge{{u"Provider", u"MSDASQL.1"}, {u"Data Source", u"Recorded"}, {u"User ID", u"sa"},
                            {u"Password", u"Secret-pw-1"}};
const InitProperties NoPassword{{u"Provider", u"SQLOLEDB.1"}, {u"Data Source", u"srv,1433"}, {u"User ID", u"sa"}};

std::ostream& operator<<(std::ostream& out, const Field& field) { return out << field.name; }

class HostileField : public testing::TestWithParam<Field> {
 protected:
  // The link with the field's value replaced, written to a data link file as the editor writes it; the query's
  // connection string names the file.
  std::u16string linkWith(const std::u16string& value) const {
    InitProperties link = GetParam().link;
    if (!GetParam().prompted) {
      const std::u16string property = text::fromUtf8(GetParam().property);
      std::erase_if(link, [&](const auto& p) { return text::equalsIgnoringCase(p.key, property); });
      link.push_back({property, value});
    }
    const fs::path file = registryDir() / "hostile.udl";
    testsupport::writeDataLinkFile(file, text::toUtf8(dataaccess::composeInitString(link)));
    return u"FILE NAME=" + text::fromUtf8(file.string());
  }
};

TEST_P(HostileField, NeverChangesWhatTheDriverManagerLoadsOrSets) {
  const Field& field = GetParam();
  const bool password = std::string_view(field.property) == "Password";
  for (const auto& value : testsupport::hostileValues()) {
    SCOPED_TRACE(value.name);
    const std::u16string text = hostile(value);
    std::optional<dataaccess::OdbcConnectTarget> target;
    try {
      target = dataaccess::resolveConnectTarget(
          linkWith(text), field.drivers,
          [&](const std::u16string&, const std::u16string&) -> std::optional<std::u16string> { return text; });
    } catch (const dataaccess::Error& refused) {
      // Refused before any driver is loaded, naming the property, and a password never quoted.
      const std::string message = text::toUtf8(refused.message());
      EXPECT_THAT(message, testing::HasSubstr(std::string("“") + field.property + "”"));
      if (password) {
        EXPECT_THAT(message, testing::Not(testing::HasSubstr("DRIVER")));
      }
      continue;
    }
    const Attempt attempt = connect(*target);
    EXPECT_FALSE(attempt.canaryLoaded);
    EXPECT_FALSE(attempt.fileSaved);
    EXPECT_THAT(attempt.attributes, testing::IsSubsetOf({SQL_ATTR_LOGIN_TIMEOUT, SQL_ATTR_ANSI_APP}));
    if (field.dsn) {
      // A name no DSN has: the manager loads no driver.
      EXPECT_THAT(attempt.handedOn.size(), testing::Le(1u));
      continue;
    }
    ASSERT_EQ(attempt.handedOn.size(), 1u) << "the recording driver was not the one loaded";
    // As composed; a login whose certificate is checked names its freetds.conf section after it.
    EXPECT_TRUE(attempt.handedOn.front().starts_with(target->connectionString));
    // The driver quoted the string back in its refusal: the password is taken out of what the user reads.
    EXPECT_THAT(attempt.message, testing::HasSubstr("Refused"));
    EXPECT_THAT(attempt.message, testing::Not(testing::HasSubstr(password ? value.text : "Secret-pw-1")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HostileField,
    testing::Values(Field{"dataSource", "Data Source", SqlLogin, FreeTds},
                    Field{"userId", "User ID", SqlLogin, FreeTds},
                    Field{"password", "Password", SqlLogin, FreeTds},
                    Field{"promptedPassword", "Password", NoPassword, FreeTds, true},
                    Field{"initialCatalog", "Initial Catalog", SqlLogin, FreeTds},
                    Field{"windowsLoginDataSource", "Data Source", WindowsLogin, FreeTds},
                    Field{"windowsLoginCatalog", "Initial Catalog", WindowsLogin, FreeTds},
                    Field{"version19UserId", "User ID", Version19, FreeTds},
                    Field{"version19Password", "Password", Version19, FreeTds},
                    Field{"microsoftDataSource", "Data Source", SqlLogin, Microsoft},
                    Field{"microsoftUserId", "User ID", SqlLogin, Microsoft},
                    Field{"microsoftPassword", "Password", SqlLogin, Microsoft},
                    Field{"microsoftPromptedPassword", "Password", NoPassword, Microsoft, true},
                    Field{"microsoftCatalog", "Initial Catalog", WindowsLogin, Microsoft},
                    Field{"version19MicrosoftPassword", "Password", Version19, Microsoft},
                    Field{"bridgeUserId", "User ID", Bridge, FreeTds},
                    Field{"bridgePassword", "Password", Bridge, FreeTds},
                    Field{"bridgeDsn", "Data Source", Bridge, FreeTds, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture would pass if the canary or the recorder could never be reached: the same values written as the
// parsers do not read them alike do reach them.
TEST(HostileFieldControl, TheRegistryAndTheCanaryWork) {
  const auto loads = [](const char16_t* connectionString) {
    return connect(dataaccess::OdbcConnectTarget{connectionString, 15, u"srv"});
  };
  EXPECT_TRUE(loads(u"Driver={FreeTDS};UID={x}DRIVER={Canary};PWD={pw};").canaryLoaded);
  EXPECT_TRUE(loads(u"Driver={FreeTDS};PWD={x\u017d\u013bDRIVER=Canary\u013b};").canaryLoaded);
  EXPECT_TRUE(loads(u"DSN={Recorded};UID={x};DSN={Evil};").canaryLoaded);
  const Attempt attribute = loads(u"Driver={FreeTDS};PWD={x}DMConnAttr={SQL_ATTR_CONNECTION_TIMEOUT=7}};");
  EXPECT_THAT(attribute.attributes, testing::Contains(SQL_ATTR_CONNECTION_TIMEOUT));
  EXPECT_EQ(attribute.handedOn.size(), 1u);
}

}  // namespace
