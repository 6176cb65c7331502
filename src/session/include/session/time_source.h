// Where the session reads the time for its deadlines. The programs read
// steady_time(), std::chrono::steady_clock itself; a test sets its own, so
// that a command falls overdue when the test says, not after real waiting.
// The worker stamps its events with steady_clock, so a source gives time
// points of that clock.
//
// Threads: now() is called on the session's one thread only.
#pragma once

#include <chrono>

namespace quenvaro::session {

class TimeSource {
 public:
  using Time = std::chrono::steady_clock::time_point;

  TimeSource() = default;
  virtual ~TimeSource() = default;
  TimeSource(const TimeSource&) = delete;
  TimeSource& operator=(const TimeSource&) = delete;

  virtual Time now() const = 0;
};

// std::chrono::steady_clock; lives as long as the program.
const TimeSource& steady_time();

}  // namespace quenvaro::session
