// hand_sim: the simulated hand controller, with a window or --headless.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "sim/headless.h"
#include "sim/options.h"
#include "sim/sim_window_main.h"

int main(int argc, char** argv) {
  using namespace quenvaro::sim;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const bool headless = std::find(args.begin(), args.end(), "--headless") != args.end();
  try {
    // The window takes Qt's own arguments (-platform, ...) out first.
    if (!headless) return run_window(argc, argv);
    const SimOptions options = parse_options(args);
    if (options.help) {
      std::fputs(usage().c_str(), stdout);
      return 0;
    }
    return run_headless(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hand_sim: %s\n", e.what());
    return 1;
  }
}
