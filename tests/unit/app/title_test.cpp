#include "app/title.h"
#include "print_qstring.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase {
  const char* path;
  const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.path; }

class ApplicationTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleTest, CutsAtFirstDotAndLowersAllButFirst) {
  EXPECT_EQ(app::applicationTitle(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(
    FileNames, ApplicationTitleTest,
    testing::Values(TitleCase{"/usr/bin/Quorvel", "Quorvel"},    //
                    TitleCase{"QUORVEL.v2.bin", "Quorvel"},      // several dots: up to the first only
                    TitleCase{"/opt/q/QUORVEL.exe", "Quorvel"},  //
                    TitleCase{"quorvel", "quorvel"},             // the first character keeps its case
                    TitleCase{"/a.b/Tool", "Tool"},              // a dot in the folder does not count
                    TitleCase{"/x/.hidden", ""},                 // nothing before the first dot
                    TitleCase{"/x/清理TOOL.bin", "清理tool"},    //
                    TitleCase{"/x/ÄBC", "Äbc"}));

}  // namespace
