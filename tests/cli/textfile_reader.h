#pragma once
// A reader of node_exporter's textfile format for the tests, written apart from the program's own: the families in
// order, each with its HELP, its TYPE and its samples. Whatever the collector would refuse is a test failure: a
// sample before its family's TYPE or outside its block, a family given twice, a bad escape, one label set twice.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace clitest {

struct TextfileSample {
  std::map<std::string, std::string> labels;
  double value = 0;
};

struct TextfileFamily {
  std::string help;
  std::string type;
  std::vector<TextfileSample> samples;
};

struct Textfile {
  std::vector<std::string> order;  // the families' names as they come
  std::map<std::string, TextfileFamily> families;

  // The value of the family's one sample with exactly these labels; fails the test when there is none.
  double value(const std::string& family, const std::map<std::string, std::string>& labels) const {
    const auto found = families.find(family);
    if (found != families.end())
      for (const auto& sample : found->second.samples)
        if (sample.labels == labels) return sample.value;
    ADD_FAILURE() << "no sample of " << family << " with those labels";
    return -1;
  }
  bool has(const std::string& family, const std::map<std::string, std::string>& labels) const {
    const auto found = families.find(family);
    if (found == families.end()) return false;
    for (const auto& sample : found->second.samples)
      if (sample.labels == labels) return true;
    return false;
  }
};

// Reads "name{a="x",b="y"} value" after the family's name; the position after the closing brace.
inline size_t readTextfileLabels(const std::string& line, size_t at, std::map<std::string, std::string>& labels) {
  if (at >= line.size() || line[at] != '{') return at;
  ++at;
  while (at < line.size() && line[at] != '}') {
    const size_t equals = line.find("=\"", at);
    if (equals == std::string::npos) {
      ADD_FAILURE() << "a label without =\" in: " << line;
      return line.size();
    }
    const std::string name = line.substr(at, equals - at);
    std::string value;
    for (at = equals + 2; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] != '\\') {
        value += line[at];
        continue;
      }
      const char escaped = ++at < line.size() ? line[at] : '\0';
      if (escaped == 'n') {
        value += '\n';
      } else if (escaped == '\\' || escaped == '"') {
        value += escaped;
      } else {
        ADD_FAILURE() << "a bad escape in: " << line;
      }
    }
    EXPECT_FALSE(labels.contains(name)) << "label " << name << " twice in: " << line;
    labels[name] = value;
    ++at;  // the closing quote
    if (at < line.size() && line[at] == ',') ++at;
  }
  return at + 1;
}

inline Textfile readTextfile(const std::string& text) {
  Textfile file;
  std::set<std::string> closed;  // families whose block has ended
  std::string current;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
      const std::string rest = line.substr(7);
      const std::string name = rest.substr(0, rest.find(' '));
      if (name != current) {
        EXPECT_FALSE(closed.contains(name)) << name << " is given twice";
        if (!current.empty()) closed.insert(current);
        current = name;
        file.order.push_back(name);
      }
      (line[2] == 'H' ? file.families[name].help : file.families[name].type) = rest.substr(name.size() + 1);
      continue;
    }
    if (line[0] == '#') continue;
    const size_t nameEnd = line.find_first_of("{ ");
    const std::string name = line.substr(0, nameEnd);
    EXPECT_EQ(name, current) << "a sample outside its family's block: " << line;
    EXPECT_FALSE(file.families[name].type.empty()) << "a sample before its family's TYPE: " << line;
    TextfileSample sample;
    const size_t after = readTextfileLabels(line, nameEnd, sample.labels);
    sample.value = std::stod(line.substr(after));
    for (const auto& other : file.families[name].samples)
      EXPECT_NE(other.labels, sample.labels) << "one label set twice: " << line;
    file.families[name].samples.push_back(sample);
  }
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is not ended";
  return file;
}

}  // namespace clitest
