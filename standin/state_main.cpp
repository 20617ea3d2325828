// standin-state: prints the state a stand-in keeps in a state folder as JSON, for tests and for a person to read.
// It may run while a stand-in uses the folder.

#include "engine/catalog/store.h"

#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: standin-state DIR\n");
    return 2;
  }
  try {
    std::printf("%s\n", standin::dumpState(argv[1]).dump(2).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "standin-state: %s\n", e.what());
    return 1;
  }
  return 0;
}
