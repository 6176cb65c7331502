// A timed move's angles at any moment: where the eight servos are to be
// `elapsed` into a move from `from` to `to` that takes `duration`. Plain
// arithmetic on the clock's reading, so a late frame carries the angles of
// its own time and a slow link lowers the frame rate, never the speed.
#pragma once

#include <chrono>

#include "session/finger_mixing.h"

namespace quenvaro::session {

enum class MoveProfile {
  Smooth,  // starts and ends at zero speed (ease in and out)
  Linear,  // constant speed
};

// The fraction of the way covered at `elapsed` (0 before the start, 1 from
// `duration` on; a move of no duration is there at once).
double move_fraction(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration,
                     MoveProfile profile);

// The angles at `elapsed`, each rounded to the nearest degree; a servo whose
// angle does not change keeps it exactly.
JointAngles move_angles(const JointAngles& from, const JointAngles& to,
                        std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration,
                        MoveProfile profile);

}  // namespace quenvaro::session
