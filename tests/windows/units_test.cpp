#include "window_fixture.h"

#include "window_design/window_design.h"
#include "windows/dpi.h"
#include "windows/picture.h"
#include "windows/text.h"

namespace {

struct TitleCase {
  const char16_t* path;
  const char16_t* title;
};

TEST(ApplicationTitle, IsTheFileNameBeforeItsFirstDotWithTheRestInLowerCase) {
  const TitleCase cases[] = {
      {u"C:\\Program Files\\Quorvel\\Quorvel.exe", u"Quorvel"},
      {u"Z:\\build\\QUORVEL.EXE", u"Quorvel"},
      {u"quorvel.exe", u"quorvel"},
      {u"C:\\tools\\My.Tool.v2.exe", u"My"},
      {u"D:/mixed/Separators/ÄBÇ.exe", u"Äbç"},
      {u"C:\\NoExtension", u"Noextension"},
      {u"C:\\x.y\\Q.exe", u"Q"},
  };
  for (const TitleCase& c : cases) EXPECT_EQ(window_design::applicationTitle(c.path), c.title) << shown(c.path);
}

TEST(Scaling, RoundsAsMulDivDoes) {
  for (const auto& [value, dpi] : {std::pair{153, 144}, {643, 144}, {19, 144}, {121, 120}, {0, 192}, {430, 168}})
    EXPECT_EQ(win32::scaled(value, dpi), MulDiv(value, dpi, 96)) << value << " at " << dpi;
  EXPECT_EQ(win32::scaled(643, 96), 643);
}

TEST(Fitting, KeepsTheProportionsWithinTheBox) {
  EXPECT_EQ(win32::fitted({258, 258}, {121, 127}).cx, 121);
  EXPECT_EQ(win32::fitted({258, 258}, {121, 127}).cy, 121);
  EXPECT_EQ(win32::fitted({200, 100}, {50, 50}).cy, 25);
  EXPECT_EQ(win32::fitted({100, 200}, {50, 50}).cx, 25);
}

TEST(Lines, AreSeparatedByCrLfAndAFinalOneEndsInAnEmptyLine) {
  EXPECT_EQ(win32::crLfLines(u"a\r\nb").size(), 2u);
  EXPECT_EQ(win32::crLfLines(window_design::InstructionText).size(), 9u);
  EXPECT_EQ(win32::crLfLines(u"one\nline").size(), 1u) << "a lone LF does not part lines";
  EXPECT_EQ(win32::crLfLines(u"").size(), 1u);
}

}  // namespace
