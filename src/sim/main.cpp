// hand_sim: the simulated hand controller, with a window or --headless.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "sim/headless.h"
#include "sim/options.h"
#ifndef QUENVARO_SIM_HEADLESS_ONLY
#include "sim/sim_window_main.h"
#endif

int main(int argc, char** argv) {
  using namespace quenvaro::sim;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto given = [&args](std::string_view flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
  };
  try {
    // Before any window: --help must work without a display.
    if (given("--help") || given("-h")) {
      std::fputs(usage().c_str(), stdout);
      return 0;
    }
#ifdef QUENVARO_SIM_HEADLESS_ONLY
    if (!given("--headless")) {
      std::fputs("hand_sim: built without its window; run it with --headless\n", stderr);
      return 1;
    }
#else
    // The window takes Qt's own arguments (-platform, ...) out first.
    if (!given("--headless")) return run_window(argc, argv);
#endif
    return run_headless(parse_options(args));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hand_sim: %s\n", e.what());
    return 1;
  }
}
