#pragma once
// Names quoted for the T-SQL that tests send to set up and read back a scene.

#include <string>

namespace testsupport {

// N'…' with every quote doubled.
inline std::string quoted(const std::string& name) {
  std::string out = "N'";
  for (char c : name) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// […] with every closing bracket doubled.
inline std::string bracketed(const std::string& name) {
  std::string out = "[";
  for (char c : name) out += c == ']' ? std::string("]]") : std::string(1, c);
  return out + "]";
}

}  // namespace testsupport
