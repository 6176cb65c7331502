// A program run to its end and timed from outside, as a shell's `time`
// would: from just before the spawn to the moment it is reaped, with the CPU
// it used (user plus system) from the kernel's accounting of the ended child.
// Blocks until the program ends; its output goes to /dev/null.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace quenvaro::bench {

struct ChildRun {
  double wall_ms = 0;
  double cpu_ms = 0;
  int exit_code = -1;  // -1: ended by a signal
};

inline ChildRun run_timed(const std::vector<std::string>& words) {
  using testing::Stream;
  const auto start = std::chrono::steady_clock::now();
  testing::Subprocess child(words,
                            {.in = Stream::null(), .out = Stream::null(), .err = Stream::null()});
  const testing::Ended ended = child.wait();
  ChildRun run;
  run.wall_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.cpu_ms = std::chrono::duration<double, std::milli>(ended.cpu).count();
  run.exit_code = ended.exit_code.value_or(-1);
  return run;
}

}  // namespace quenvaro::bench
