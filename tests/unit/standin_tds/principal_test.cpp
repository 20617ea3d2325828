// The Windows login a Kerberos principal stands for.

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
