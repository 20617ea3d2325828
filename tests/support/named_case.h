#pragma once
// A row of a parameterised test's table that is known by its name. The row type derives from NamedCase and its
// rows keep their name first, `{"name", …}`; gtest prints a row as its name, and caseName, given to
// INSTANTIATE_TEST_SUITE_P, makes the name the test's.

#include <ostream>
#include <string>

namespace testsupport {

struct NamedCase {
  // Not explicit, so that a row's first value makes this base: brace elision would do as well, but clang asks
  // for braces around it.
  constexpr NamedCase(const char* name) : name(name) {}
  const char* name;
};

// Found through the row type's base class wherever gtest prints a row.
inline std::ostream& operator<<(std::ostream& out, const NamedCase& row) { return out << row.name; }

inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace testsupport
