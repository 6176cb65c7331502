/*
 * Gives the angles a timed move reaches at a given moment: move_fraction turns elapsed time into
 * the fraction of the way covered, straight or smoothstep, and move_angles applies that one
 * fraction to every servo alike.
 */
#include "session/move_profile.h"

#include <algorithm>
#include <cmath>

namespace quenvaro::session {

double move_fraction(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration,
                     MoveProfile profile) {
  if (duration.count() <= 0 || elapsed >= duration) return 1.0;
  if (elapsed.count() <= 0) return 0.0;
  const double t = static_cast<double>(elapsed.count()) / static_cast<double>(duration.count());
  // Smoothstep: zero speed at both ends, the steepest in the middle.
  return profile == MoveProfile::Linear ? t : t * t * (3.0 - 2.0 * t);
}

JointAngles move_angles(const JointAngles& from, const JointAngles& to,
                        std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration,
                        MoveProfile profile) {
  const double s = move_fraction(elapsed, duration, profile);
  JointAngles at{};
  std::transform(from.begin(), from.end(), to.begin(), at.begin(),
                 [s](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * s)); });
  return at;
}

}  // namespace quenvaro::session
