#include "MSSQLlogmove/error_display.h"
#include "app/start_up.h"
#include "connection/data_link_file.h"
#include "dataaccess/error.h"
#include "recording_error_box.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct EndingCase {
  const char* message;
  const char* shown;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << '"' << c.message << '"'; }

class ErrorDisplayTextTest : public testing::TestWithParam<EndingCase> {};

TEST_P(ErrorDisplayTextTest, PutsFullStopBackAfterCharactersAboveIt) {
  EXPECT_EQ(ui::errorDisplayText(QString::fromUtf8(GetParam().message)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(MessageEndings, ErrorDisplayTextTest,
                         testing::Values(EndingCase{"abc", "abc."},          //
                                         EndingCase{"abc.", "abc."},         //
                                         EndingCase{"abc!", "abc!"},         // '!' comes before '.'
                                         EndingCase{"abc。", "abc。."},      // any character above U+002E
                                         EndingCase{"", ""},                 //
                                         EndingCase{"Error 42", "Error 42."},  // digits come after '.'
                                         EndingCase{"abc-", "abc-"},         // '-' comes before '.'
                                         EndingCase{"abc/", "abc/."}));      // '/' is the first after '.'

std::exception_ptr thrown(auto error) { return std::make_exception_ptr(error); }

TEST(errorDisplayMessage, TakesEachKindOfError) {
  EXPECT_EQ(ui::errorDisplayMessage(thrown(dataaccess::Error(QStringLiteral("Missing Connection or ConnectionString")))),
            QStringLiteral("Missing Connection or ConnectionString."));
  EXPECT_EQ(ui::errorDisplayMessage(thrown(connection::FileError(QStringLiteral("Cannot create file \"/etc/MSSQL.udl\". 权限不够")))),
            QStringLiteral("Cannot create file \"/etc/MSSQL.udl\". 权限不够."));
  EXPECT_EQ(ui::errorDisplayMessage(thrown(std::runtime_error("无法创建文件"))), QStringLiteral("无法创建文件."));
  EXPECT_EQ(ui::errorDisplayMessage(thrown(dataaccess::SilentAbort())), std::nullopt);
}

TEST(errorDisplayMessage, ShowsTheInnermostOfNestedErrors) {
  std::exception_ptr error;
  try {
    try {
      throw dataaccess::Error(QStringLiteral("inner"));
    } catch (...) {
      std::throw_with_nested(std::runtime_error("outer"));
    }
  } catch (...) {
    error = std::current_exception();
  }
  EXPECT_EQ(ui::errorDisplayMessage(error), QStringLiteral("inner."));
}

TEST(showError, SilentAbortShowsNothing) {
  RecordingErrorBox box;
  ui::showError(box, thrown(dataaccess::SilentAbort()));
  EXPECT_TRUE(box.shown.isEmpty());
  ui::showError(box, thrown(dataaccess::Error(QStringLiteral("x"))));
  EXPECT_EQ(box.shown, QStringList{QStringLiteral("x.")});
}

TEST(startUp, ErrorDuringStartUpIsShownAndFails) {
  RecordingErrorBox box;
  EXPECT_TRUE(app::startUp([] {}, box));
  EXPECT_TRUE(box.shown.isEmpty());
  EXPECT_FALSE(app::startUp([] { throw dataaccess::Error(QStringLiteral("no driver")); }, box));
  EXPECT_EQ(box.shown, QStringList{QStringLiteral("no driver.")});
}

}  // namespace
