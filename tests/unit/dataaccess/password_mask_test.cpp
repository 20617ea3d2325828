#include "dataaccess/error_text.h"
#include "dataaccess/password_mask.h"

#include "named_case.h"
#include "utf8_literal.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase : testsupport::NamedCase {
  const char* text;
  const char* expected;
};

class PasswordMask : public testing::TestWithParam<MaskCase> {};

TEST_P(PasswordMask, TakesThePasswordOutOfAQuotedConnectionString) {
  EXPECT_EQ(dataaccess::withoutPasswords(q(GetParam().text)), q(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordMask,
    testing::Values(
        MaskCase{"managersLibraryName", "Can't open lib 'x};PWD={s3cret}' : file not found",
                 "Can't open lib 'x};PWD=***' : file not found"},
        MaskCase{"unterminatedBrace", "Can't open lib 'x};PWD={s3cret' : file not found", "Can't open lib 'x};PWD=***"},
        MaskCase{"braceInsideThePassword", "UID={sa};PWD={a}}b};", "UID={sa};PWD=***;"},
        MaskCase{"bareAndAnyCase", "uid=sa;pwd=s3cret;Server=s;Password=other", "uid=sa;pwd=***;Server=s;Password=***"},
        MaskCase{"empty", "PWD=;UID=sa", "PWD=***;UID=sa"},
        MaskCase{"noPassword", "Login failed for user 'sa'.", "Login failed for user 'sa'."}),
    testsupport::caseName);

// Every diagnostic becomes the user's text through the prefix rule, so it carries the mask.
TEST(PasswordMaskInErrorText, AppliesToEveryDiagnostic) {
  EXPECT_EQ(dataaccess::cleanErrorText(q("[unixODBC][Driver Manager]Can't open lib 'x};PWD={pw}' : file not found.")),
            q("Can't open lib 'x};PWD=***' : file not found"));
  EXPECT_EQ(dataaccess::withoutDriverPrefixes(q("[Quorvel][Recorder]Refused Driver={FreeTDS};PWD={pw};")),
            q("Refused Driver={FreeTDS};PWD=***;"));
}

}  // namespace
