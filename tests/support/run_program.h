// Runs a program to its end with no display in its environment (no DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM), for tests of what a program answers
// on its command line before it would open a window.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quenvaro::testing {

struct Finished {
  std::optional<int> exit_code;  // nothing when it did not exit by itself in time
  std::string out;
  std::string err;
};

// Killed after `timeout`.
Finished run_program(const std::string& binary, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace quenvaro::testing
