// What the server's answer about the session's encryption decides: only 'TRUE' lets the session go on, a refusal
// for want of permission leaves it unchecked, and any other failure is the connection's.

#include "dataaccess/session_encryption.h"

#include "named_case.h"

#include <gtest/gtest.h>

namespace {

using dataaccess::EncryptionAnswer;
using dataaccess::SessionVerdict;

struct VerdictCase : testsupport::NamedCase {
  EncryptionAnswer answer;
  SessionVerdict verdict;
};

class SessionEncryptionVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(SessionEncryptionVerdict, FollowsTheServersAnswer) {
  EXPECT_EQ(dataaccess::judgeSessionEncryption(GetParam().answer), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SessionEncryptionVerdict,
    testing::Values(VerdictCase{"encrypted", {u"TRUE", {}}, SessionVerdict::Encrypted},
                    VerdictCase{"loginOnly", {u"FALSE", {}}, SessionVerdict::NotEncrypted},
                    // No row, or NULL: nothing says the session is encrypted.
                    VerdictCase{"noRow", {u"", {}}, SessionVerdict::NotEncrypted},
                    VerdictCase{"anotherWord", {u"true ", {}}, SessionVerdict::NotEncrypted},
                    VerdictCase{"withoutViewServerState", {u"", {300, 297}}, SessionVerdict::Unanswered},
                    VerdictCase{"azureWithoutViewDatabaseState", {u"", {262, 297}}, SessionVerdict::Unanswered},
                    VerdictCase{"noSuchView", {u"", {208}}, SessionVerdict::Failed},
                    VerdictCase{"permissionAndMore", {u"", {297, 208}}, SessionVerdict::Failed},
                    VerdictCase{"driverTimeOut", {u"", {0}}, SessionVerdict::Failed}),
    testsupport::caseName);

}  // namespace
