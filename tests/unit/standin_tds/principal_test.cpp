// The Windows login a Kerberos principal stands for, and the service principals that name this server.

#include "kerberos/principal.h"

#include <gtest/gtest.h>

using standin::kerberos::Principal;
using standin::kerberos::parsePrincipal;
using standin::kerberos::windowsLoginName;

TEST(Principal, SplitsAtTheLastUnescapedAt) {
  EXPECT_EQ(parsePrincipal("alice@QUORVEL.TEST"), (Principal{"alice", "QUORVEL.TEST"}));
  EXPECT_EQ(parsePrincipal("MSSQLSvc/127.0.0.1:1433@QUORVEL.TEST"), (Principal{"MSSQLSvc/127.0.0.1:1433", "QUORVEL.TEST"}));
  EXPECT_EQ(parsePrincipal("a\\@b@R"), (Principal{"a@b", "R"}));
  EXPECT_EQ(parsePrincipal("a@b@R"), (Principal{"a@b", "R"}));
  EXPECT_EQ(parsePrincipal("noRealm"), (Principal{"noRealm", ""}));
  EXPECT_EQ(parsePrincipal("trailing\\"), (Principal{"trailing\\", ""}));
}

TEST(Principal, IsTheLoginOfItsRealmsDomainOrOfTheOneGiven) {
  const Principal service{"MSSQLSvc/h:1433", "QUORVEL.TEST"};
  EXPECT_EQ(windowsLoginName({"alice", "QUORVEL.TEST"}, service, ""), "QUORVEL\\alice");
  EXPECT_EQ(windowsLoginName({"alice", "QUORVEL.TEST"}, service, "CORP"), "CORP\\alice");
  EXPECT_EQ(windowsLoginName({"alice", "LOCAL"}, {"MSSQLSvc/h:1433", "LOCAL"}, ""), "LOCAL\\alice");
  EXPECT_EQ(windowsLoginName({"alice", "OTHER.TEST"}, service, ""), std::nullopt) << "a realm the service is not of";
  EXPECT_EQ(windowsLoginName({"alice", "quorvel.test"}, service, ""), std::nullopt) << "realms differ by case";
  EXPECT_EQ(windowsLoginName({"", "QUORVEL.TEST"}, service, ""), std::nullopt);
}

TEST(Principal, IsTheServersUnderTheNamesSqlServerRegisters) {
  using standin::kerberos::isServerPrincipal;
  const auto isOurs = [](const char* name, std::optional<std::string> instance = std::nullopt) {
    return isServerPrincipal({name, "QUORVEL.TEST"}, 1433, instance);
  };
  EXPECT_TRUE(isOurs("MSSQLSvc/db.quorvel.test:1433"));
  EXPECT_TRUE(isOurs("mssqlsvc/127.0.0.1:1433")) << "Active Directory's names know no case";
  EXPECT_TRUE(isOurs("MSSQLSvc/db.quorvel.test")) << "the default instance without a port";
  EXPECT_TRUE(isOurs("MSSQLSvc/db:1433", "SALES"));
  EXPECT_TRUE(isOurs("MSSQLSvc/db:sales", "SALES"));
  EXPECT_FALSE(isOurs("MSSQLSvc/db", "SALES")) << "a named instance has no name without port or instance";
  EXPECT_FALSE(isOurs("MSSQLSvc/db:OTHER", "SALES"));
  EXPECT_FALSE(isOurs("MSSQLSvc/db:SALES")) << "the default instance has no instance name";
  EXPECT_FALSE(isOurs("MSSQLSvc/db:1434")) << "another instance's port";
  EXPECT_FALSE(isOurs("MSSQLSvc/db:01433"));
  EXPECT_FALSE(isOurs("MSSQLSvc/db:"));
  EXPECT_FALSE(isOurs("MSSQLSvc/:1433"));
  EXPECT_FALSE(isOurs("MSSQLSvc/db/extra:1433"));
  EXPECT_FALSE(isOurs("MSSQLSvc"));
  EXPECT_FALSE(isOurs("HTTP/db.quorvel.test"));
  EXPECT_FALSE(isOurs("host/db.quorvel.test"));
  EXPECT_FALSE(isOurs("MSSQLSvcX/db:1433"));
  EXPECT_FALSE(isOurs("alice"));
}
