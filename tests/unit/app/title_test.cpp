#include "named_case.h"
#include "print_qstring.h"
#include "qt_edge/qt_text.h"
#include "window_design/window_design.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase : testsupport::NamedCase {
  const char* path;
  const char* title;
};

class ApplicationTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleTest, CutsAtFirstDotAndLowersAllButFirst) {
  EXPECT_EQ(qtedge::toQString(window_design::applicationTitle(qtedge::toU16String(QString::fromUtf8(GetParam().path)))),
            QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(
    FileNames, ApplicationTitleTest,
    testing::Values(TitleCase{"withoutDot", "/usr/bin/Quorvel", "Quorvel"},
                    TitleCase{"severalDots", "QUORVEL.v2.bin", "Quorvel"},  // up to the first only
                    TitleCase{"capitalsBeforeTheDot", "/opt/q/QUORVEL.exe", "Quorvel"},
                    TitleCase{"lowerFirstCharacter", "quorvel", "quorvel"},  // the first character keeps its case
                    TitleCase{"dotInTheFolder", "/a.b/Tool", "Tool"},        // does not count
                    TitleCase{"nothingBeforeTheDot", "/x/.hidden", ""},
                    TitleCase{"chineseFirst", "/x/清理TOOL.bin", "清理tool"},
                    TitleCase{"capitalBeyondAscii", "/x/ÄBC", "Äbc"}),
    testsupport::caseName);

}  // namespace
