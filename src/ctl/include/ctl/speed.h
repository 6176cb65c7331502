// --speed: a plan played faster or slower. Every sleep and every move's
// duration is divided by the factor (to the nearest millisecond); waits and
// their timeouts are deadlines, not motion, and stay. Frames still go at
// least SerialWorker::FRAME_PAUSE apart, so at a high speed short sleeps
// meet that floor.
#pragma once

#include "ctl/plan.h"

namespace quenvaro::ctl {

inline constexpr double SPEED_MIN = 0.1;
inline constexpr double SPEED_MAX = 4.0;

// `speed` from SPEED_MIN to SPEED_MAX (the command line checks it).
Plan at_speed(Plan plan, double speed);

}  // namespace quenvaro::ctl
