// SERVERPROPERTY and @@VERSION: one release, one edition and one machine, told alike by each, every property in the
// base type SQL Server's sql_variant holds for it.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

struct PropertyCase : testsupport::NamedCase {
  const char* property;
  const char* value;
  standin::SqlType type;
};

class ServerProperties : public EngineTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(ServerProperties, AnswerAsTheDefaultInstanceOfOneMachine) {
  const auto r = run(std::string("select SERVERPROPERTY('") + GetParam().property + "')");
  ASSERT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.rows(), (std::vector<std::vector<std::string>>{{GetParam().value}}));
  EXPECT_EQ(r.events.front().columns.at(0).type, GetParam().type);
}

using standin::SqlType;
const char* const DataPath = "C:\\Program Files\\Microsoft SQL Server\\MSSQL15.MSSQLSERVER\\MSSQL\\DATA\\";

INSTANTIATE_TEST_SUITE_P(
    Properties, ServerProperties,
    ::testing::Values(
        PropertyCase{"ProductVersion", "ProductVersion", "15.0.2000.5", SqlType::NVarChar},
        PropertyCase{"ProductLevel", "productlevel", "RTM", SqlType::NVarChar},
        PropertyCase{"Edition", "Edition", "Developer Edition (64-bit)", SqlType::NVarChar},
        PropertyCase{"EngineEditionIsEnterprise", "EngineEdition", "3", SqlType::Int},
        PropertyCase{"MixedModeAuthentication", "IsIntegratedSecurityOnly", "0", SqlType::Int},
        PropertyCase{"NotClustered", "IsClustered", "0", SqlType::Int},
        PropertyCase{"NoAvailabilityGroupsOnAFreshInstance", "IsHadrEnabled", "0", SqlType::Int},
        PropertyCase{"DefaultInstanceHasNoName", "InstanceName", "NULL", SqlType::NVarChar},
        PropertyCase{"MachineName", "MachineName", "STANDIN", SqlType::NVarChar},
        PropertyCase{"ServerName", "ServerName", "STANDIN", SqlType::NVarChar},
        PropertyCase{"DataPath", "InstanceDefaultDataPath", DataPath, SqlType::NVarChar},
        PropertyCase{"LogPath", "InstanceDefaultLogPath", DataPath, SqlType::NVarChar},
        PropertyCase{"BackupPath", "InstanceDefaultBackupPath",
                     "C:\\Program Files\\Microsoft SQL Server\\MSSQL15.MSSQLSERVER\\MSSQL\\Backup\\", SqlType::NVarChar},
        PropertyCase{"Collation", "Collation", "SQL_Latin1_General_CP1_CI_AS", SqlType::NVarChar},
        PropertyCase{"UnknownIsNull", "NoSuchProperty", "NULL", SqlType::NVarChar}),
    testsupport::caseName);

TEST_F(EngineTest, VersionTextNamesTheReleaseTheEditionAndThePropertiesGive) {
  const std::string version = scalar("select @@VERSION");
  EXPECT_EQ(version.rfind("Microsoft SQL Server 2019 (RTM) - " + scalar("select SERVERPROPERTY('ProductVersion')"), 0),
            0u)
      << version;
  EXPECT_NE(version.find("\n\t" + scalar("select SERVERPROPERTY('Edition')") + " on Windows"), std::string::npos)
      << version;
}

TEST_F(EngineTest, DefaultDataPathIsWhereNewDatabasesGetTheirFiles) {
  ok("create database Fresh");
  EXPECT_EQ(scalar("select physical_name from Fresh.sys.database_files where file_id = 1"),
            scalar("select cast(SERVERPROPERTY('InstanceDefaultDataPath') as nvarchar(200))") + "Fresh.mdf");
}

}  // namespace
}  // namespace enginetest
