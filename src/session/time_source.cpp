/*
 * Provides one shared TimeSource whose now() reads the steady clock, built on first call.
 */
#include "session/time_source.h"

namespace quenvaro::session {

namespace {

class SteadyTime final : public TimeSource {
 public:
  Time now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const TimeSource& steady_time() {
  static const SteadyTime time;
  return time;
}

}  // namespace quenvaro::session
