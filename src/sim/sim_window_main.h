#pragma once

namespace quenvaro::sim {
// Runs the board with its window until the window closes, Ctrl-C or
// SIGTERM. Returns the exit code; throws std::runtime_error when the board
// cannot start.
int run_window(int argc, char** argv);
}  // namespace quenvaro::sim
