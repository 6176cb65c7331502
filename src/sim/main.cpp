// hand_sim: the simulated hand controller, with a window or --headless.
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "cli/parse_and_refuse.h"
#include "cli/qt_arguments.h"
#include "sim/io/headless.h"
#include "sim/io/options.h"
#ifndef QUENVARO_SIM_HEADLESS_ONLY
#include "sim/window/windowed.h"
#endif

int main(int argc, char** argv) {
  using namespace quenvaro;
  sim::SimOptions options;
  // Before any window: a bad option, --help or --version must work without a display.
  try {
    options = sim::parse_options(cli::without_qt_options(argc, argv));
  } catch (const std::invalid_argument& e) {
    return cli::refuse("hand_sim", e.what());
  }
  if (options.help) {
    std::fputs(sim::usage().c_str(), stdout);
    return 0;
  }
  if (options.version) return cli::print_version("hand_sim");
  try {
    if (options.headless) return sim::run_headless(options);
#ifdef QUENVARO_SIM_HEADLESS_ONLY
    std::fputs("hand_sim: built without its window; run it with --headless\n", stderr);
    return 1;
#else
    return sim::run_window(argc, argv, options);
#endif
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hand_sim: %s\n", e.what());
    return 1;
  }
}
