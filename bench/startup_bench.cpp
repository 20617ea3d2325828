// From exec to the first paint of the window: Quorvel beside a minimal Qt Widgets program that shows the window's
// texts, font and pictures in plain labels, the floor for a Qt program showing what the window shows. The two are started
// in turn, one after the other, so that both meet the same machine; each prints the clock at its first paint.
//
//   startup_bench [RUNS]        (default 21; the platform is $QT_QPA_PLATFORM, else xcb with a display, else offscreen)

#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Milliseconds from just before the start to the first paint.
double firstPaint(const std::string& program) {
  const long long start = bench::monotonicNanoseconds();
  const bench::Finished finished = bench::runProcess({program});
  return double(std::stoll(finished.output) - start) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
  const std::string folder = std::filesystem::path(argv[0]).parent_path().string();
  const std::string quorvel = folder + "/first_paint_quorvel";
  const std::string minimal = folder + "/first_paint_minimal";

  // One start of each first, uncounted, so that both find the libraries and fonts in the page cache.
  firstPaint(quorvel);
  firstPaint(minimal);
  std::vector<double> tool, floor, ratios;
  for (int i = 0; i < runs; ++i) {
    tool.push_back(firstPaint(quorvel));
    floor.push_back(firstPaint(minimal));
    ratios.push_back(tool.back() / floor.back());
  }
  std::printf("platform %s, medians of %d starts each, taken in turn\n", std::getenv("QT_QPA_PLATFORM"), runs);
  std::printf("  Quorvel to first paint      %8.1f ms\n", bench::median(tool));
  std::printf("  minimal Qt program          %8.1f ms\n", bench::median(floor));
  std::printf("  Quorvel / minimal           %8.2f  (median of the pairs' ratios; target at most 1.1)\n",
              bench::median(ratios));
  return 0;
}
