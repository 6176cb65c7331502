#pragma once

namespace quenvaro::sim {
struct SimOptions;

// Runs the board without a window until a stop signal (signals.h). Prints the
// published port path as the first line of stdout. Returns the exit code.
int run_headless(const SimOptions& options);
}  // namespace quenvaro::sim
