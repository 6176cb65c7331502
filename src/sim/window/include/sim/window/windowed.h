#pragma once

namespace quenvaro::sim {
struct SimOptions;

// Runs the board with its window until the window closes, Ctrl-C or
// SIGTERM; argc and argv go to Qt, which takes its own options from them.
// Returns the exit code; throws std::runtime_error when the board cannot
// start.
int run_window(int argc, char** argv, const SimOptions& options);
}  // namespace quenvaro::sim
