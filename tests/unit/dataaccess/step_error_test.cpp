// Which of a failed step's diagnostic records the error raised stands for.

#include "dataaccess/error.h"
#include "dataaccess/odbc_handles.h"

#include "named_case.h"
#include "printers.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dataaccess::DiagRecord;

const DiagRecord NotAllowed{u"42000", 5011, u"[FreeTDS][SQL Server]User does not have permission to alter database 'msdb'."};
const DiagRecord AlterFailed{u"42000", 5069, u"[FreeTDS][SQL Server]ALTER DATABASE statement failed."};
const DiagRecord CannotOpen{u"42000", 3201, u"[FreeTDS][SQL Server]Cannot open backup device 'D:\\x.bak'."};
const DiagRecord Terminating{u"42000", 3013, u"[FreeTDS][SQL Server]BACKUP DATABASE is terminating abnormally."};
const DiagRecord Printed{u"01000", 0, u"[FreeTDS][SQL Server]hello"};
const DiagRecord InvalidName{u"42S02", 208, u"[FreeTDS][SQL Server]Invalid object name 'x'."};

struct StepErrorCase : testsupport::NamedCase {
  std::vector<DiagRecord> records;
  const char* state;
  int native;
  const char* message;
};

class StepError : public testing::TestWithParam<StepErrorCase> {};

TEST_P(StepError, IsTheCauseWithItsNumbers) {
  const dataaccess::Error error = dataaccess::stepError(GetParam().records);
  EXPECT_EQ(error.nativeError(), GetParam().native);
  EXPECT_EQ(error.message(), text::fromUtf8(GetParam().message));
  EXPECT_EQ(error.sqlState(), text::fromUtf8(GetParam().state));
}

INSTANTIATE_TEST_SUITE_P(
    Records, StepError,
    testing::Values(
        StepErrorCase{"companionRankedFirst", {AlterFailed, NotAllowed}, "42000", 5011,
             "User does not have permission to alter database 'msdb'"},
        StepErrorCase{"causeFirst", {NotAllowed, AlterFailed}, "42000", 5011, "User does not have permission to alter database 'msdb'"},
        StepErrorCase{"backupCompanion", {Terminating, CannotOpen}, "42000", 3201, "Cannot open backup device 'D:\\x.bak'"},
        StepErrorCase{"companionAlone", {Printed, Terminating}, "42000", 3013, "BACKUP DATABASE is terminating abnormally"},
        StepErrorCase{"messagesAreNotErrors", {Printed, InvalidName}, "42S02", 208, "Invalid object name 'x'"},
        StepErrorCase{"onlyAMessage", {Printed}, "01000", 0, "hello"}),
    testsupport::caseName);

TEST(StepError, WithoutRecordsSaysSo) {
  const dataaccess::Error error = dataaccess::stepError({});
  EXPECT_EQ(error.nativeError(), 0);
  EXPECT_FALSE(error.message().empty());
}

}  // namespace
