// The pure parts of the look at Kerberos: the service principal asked for, the realm a server's name implies, and
// what GSS-API's statuses mean.

#include "dataaccess/kerberos_check.h"

#include "named_case.h"

#include "text/strings.h"
#include "text/unicode.h"
#include "utf8_literal.h"

#include <gssapi/gssapi.h>
#include <gtest/gtest.h>
#include <krb5/krb5.h>

namespace {

using namespace dataaccess;
using FindingKind = KerberosFinding::Kind;

TEST(ServicePrincipal, IsTheHostAsWrittenUnlessOnlyTheResolversNameHasADot) {
  EXPECT_EQ(servicePrincipalName(q("sql01.quorvel.test"), q("other.quorvel.test"), 1433), q("MSSQLSvc/sql01.quorvel.test:1433"));
  EXPECT_EQ(servicePrincipalName(q("sql01"), q("sql01.quorvel.test"), 1500), q("MSSQLSvc/sql01.quorvel.test:1500"));
  EXPECT_EQ(servicePrincipalName(q("sql01"), q("sql01"), 1433), q("MSSQLSvc/sql01:1433"));
  EXPECT_EQ(servicePrincipalName(q("127.0.0.1"), std::u16string(), 40613), q("MSSQLSvc/127.0.0.1:40613"));
}

TEST(ServicePrincipal, PortOfTheDataLinkOrOfTheDefaultInstance) {
  EXPECT_EQ(servicePort({q("h"), {}, {}}), 1433);
  EXPECT_EQ(servicePort({q("h"), {}, q("1500")}), 1500);
  EXPECT_EQ(servicePort({q("h"), q("SQLEXPRESS"), q("1500")}), 1500);
  EXPECT_EQ(servicePort({q("h"), q("SQLEXPRESS"), {}}), 0) << "the SQL Server Browser knows it, not the data link";
  EXPECT_EQ(servicePort({q("h"), {}, q("x")}), 0);
  EXPECT_EQ(servicePort({q("h"), {}, q("70000")}), 0);
}

TEST(ImpliedRealm, IsTheHostsDomainInCapitals) {
  EXPECT_EQ(impliedRealm(q("sql01.quorvel.test")), q("QUORVEL.TEST"));
  EXPECT_EQ(impliedRealm(q("db.corp.example.com")), q("CORP.EXAMPLE.COM"));
  for (const char* none : {"sql01", "localhost", "127.0.0.1", "::1", "sql01.", ".test"})
    EXPECT_EQ(impliedRealm(q(none)), std::u16string()) << none;
}

struct Status : testsupport::NamedCase {
  uint32_t major;
  uint32_t minor;
  FindingKind kind;
};

class StatusKinds : public testing::TestWithParam<Status> {};

TEST_P(StatusKinds, SayWhatTheUserCanDo) {
  EXPECT_EQ(kerberosFindingKind(GetParam().major, GetParam().minor), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusKinds,
    testing::Values(Status{"noCache", GSS_S_NO_CRED, uint32_t(KRB5_FCC_NOFILE), FindingKind::NoTicket},
                    Status{"noCredential", GSS_S_NO_CRED, 0, FindingKind::NoTicket},
                    Status{"ticketExpired", GSS_S_FAILURE, uint32_t(KRB5KRB_AP_ERR_TKT_EXPIRED), FindingKind::TicketExpired},
                    Status{"credentialsExpired", GSS_S_CREDENTIALS_EXPIRED, 0, FindingKind::TicketExpired},
                    Status{"unknownService", GSS_S_FAILURE, uint32_t(KRB5KDC_ERR_S_PRINCIPAL_UNKNOWN),
                           FindingKind::UnknownService},
                    Status{"kdcUnreachable", GSS_S_FAILURE, uint32_t(KRB5_KDC_UNREACH), FindingKind::Failed},
                    Status{"fine", GSS_S_COMPLETE, 0, FindingKind::Usable}),
    testsupport::caseName);

}  // namespace
