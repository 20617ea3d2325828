#include "MSSQLlogmove/error_display.h"
#include "app/start_up.h"
#include "dataaccess/error.h"
#include "recording_error_box.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

namespace {

std::exception_ptr thrown(auto error) { return std::make_exception_ptr(error); }

TEST(showError, SilentAbortShowsNothing) {
  RecordingErrorBox box;
  ui::showError(box, thrown(dataaccess::SilentAbort()));
  EXPECT_TRUE(box.shown.isEmpty());
  ui::showError(box, thrown(dataaccess::Error(u"x")));
  EXPECT_EQ(box.shown, QStringList{QStringLiteral("x.")});
}

TEST(startUp, ErrorDuringStartUpIsShownAndFails) {
  RecordingErrorBox box;
  EXPECT_TRUE(app::startUp([] {}, box));
  EXPECT_TRUE(box.shown.isEmpty());
  EXPECT_FALSE(app::startUp([] { throw dataaccess::Error(u"no driver"); }, box));
  EXPECT_EQ(box.shown, QStringList{QStringLiteral("no driver.")});
}

}  // namespace
