// Waiting for what another thread or process does: the tests' one loop
// against a deadline. Deadlines are generous and only bound a failing
// test; no test asserts how soon a condition came to hold.
#pragma once

#include <chrono>
#include <thread>

namespace quenvaro::testing {

// Calls `done` until it returns true or `deadline` passes, sleeping
// `interval` between calls (zero for a condition that waits by itself, on
// poll(2) say); whether it held. `done` runs at least once, on the calling
// thread.
template <typename Condition>
bool eventually(Condition done, std::chrono::steady_clock::time_point deadline,
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

template <typename Condition>
bool eventually(Condition done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
  return eventually(done, std::chrono::steady_clock::now() + timeout, interval);
}

}  // namespace quenvaro::testing
