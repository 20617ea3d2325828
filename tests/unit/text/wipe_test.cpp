// Wiping a password where the tool held it: every character of the storage, also past the text's end, and nothing
// of what another QString shares.

#include "qt_edge/qt_wipe.h"
#include "text/wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The storage as it is after the wipe: read through the pointer taken before, while the text still owns it.
template <typename Text>
std::vector<typename Text::value_type> storageAfterWipe(Text& text) {
  const auto* storage = text.data();
  const size_t capacity = text.capacity();
  text::wipe(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), storage) << "the storage was given back unwiped";
  return {storage, storage + capacity};
}

TEST(Wipe, ZeroesTheWholeStorageOfAText) {
  std::u16string wide = u"a long password, longer than a short text's own room";
  std::string narrow = "a long password, longer than a short text's own room";
  // What lies past the end: a shorter value in the storage of a longer one.
  wide.resize(4);
  narrow.resize(4);
  for (const char16_t c : storageAfterWipe(wide)) EXPECT_EQ(c, 0);
  for (const char c : storageAfterWipe(narrow)) EXPECT_EQ(c, 0);
  std::u16string shortOne = u"pw";
  for (const char16_t c : storageAfterWipe(shortOne)) EXPECT_EQ(c, 0);
}

TEST(Wipe, HappensWhenTheScopeIsLeftByAnException) {
  std::u16string password = u"a long password, longer than a short text's own room";
  const char16_t* storage = password.data();
  const size_t size = password.size();
  try {
    const text::WipeOnExit wipe(password);
    throw std::runtime_error("refused");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(password.empty());
  EXPECT_TRUE(std::all_of(storage, storage + size, [](char16_t c) { return c == 0; }));
}

// (Once wiped, a QString's storage is freed: the zeroes are not looked at here.)
TEST(Wipe, LeavesTheCharactersAnotherQStringSharesToThatOne) {
  const QString text = QStringLiteral("a long password").repeated(2);
  QString alone = text;
  alone.detach();
  QString shared = alone;
  qtedge::wipe(shared);
  EXPECT_TRUE(shared.isEmpty());
  EXPECT_EQ(alone, text);
  qtedge::wipe(alone);
  EXPECT_TRUE(alone.isEmpty());
}

}  // namespace
