// A time source the test sets by hand, for the session's overdue deadlines:
// it stands still between sets. It gives steady_clock's time points, the
// ones the worker stamps its events with, so a test sets it relative to the
// real time at which a frame was written.
#pragma once

#include <chrono>

#include "session/time_source.h"

namespace quenvaro::testing {

class ManualClock final : public session::TimeSource {
 public:
  Time now() const override { return now_; }
  void set(Time at) { now_ = at; }
  // `ahead` past the real time now: a command written before this call
  // falls overdue with ahead >= RESPONSE_TIMEOUT, one written after it not.
  void set_ahead(std::chrono::milliseconds ahead) {
    now_ = std::chrono::steady_clock::now() + ahead;
  }

 private:
  Time now_ = std::chrono::steady_clock::now();
};

}  // namespace quenvaro::testing
