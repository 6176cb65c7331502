/*
 * Scales a plan's timing by a speed factor: sleep pauses and move durations are divided by it, and
 * other steps are left as they are.
 */
#include "ctl/speed.h"

#include <cmath>

namespace quenvaro::ctl {

namespace {
milliseconds scaled(milliseconds time, double speed) {
  // Example: 1000 ms at speed 2 is 500 ms, at speed 3 it rounds to 333 ms, and 250 ms at 0.4 is
  // 625 ms.
  return milliseconds(std::llround(static_cast<double>(time.count()) / speed));
}
}  // namespace

Plan at_speed(Plan plan, double speed) {
  for (Step& step : plan.steps) {
    if (auto* sleep = std::get_if<SleepStep>(&step)) sleep->pause = scaled(sleep->pause, speed);
    if (auto* move = std::get_if<MoveStep>(&step)) move->duration = scaled(move->duration, speed);
  }
  return plan;
}

}  // namespace quenvaro::ctl
