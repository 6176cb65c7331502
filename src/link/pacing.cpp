/*
 * Sleeps for a duration and wakes close to its end by sleeping to just short of the deadline, then
 * spinning.
 */
#include "link/pacing.h"

#include <thread>

namespace quenvaro {

void precise_sleep(std::chrono::steady_clock::duration duration) {
  using namespace std::chrono_literals;
  constexpr auto wake_margin = 300us;
  const auto deadline = std::chrono::steady_clock::now() + duration;
  // A duration of 300 µs or less skips the sleep and spins with yield for all of it.
  if (duration > wake_margin) std::this_thread::sleep_until(deadline - wake_margin);
  while (std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

}  // namespace quenvaro
