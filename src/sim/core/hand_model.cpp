/*
 * Moves each servo's angle toward its target at SERVO_SPEED degrees per second, changing angles
 * only in step().
 */
#include "sim/core/hand_model.h"

#include <algorithm>
#include <cmath>

namespace quenvaro::sim {

HandModel::HandModel() {
  angles_.fill(START_ANGLE);
  targets_.fill(START_ANGLE);
}

void HandModel::set_targets(const Pose& pose) {
  for (std::size_t i = 0; i < SERVO_COUNT; ++i) {
    targets_[i] = std::min<double>(pose[i], hand::ANGLE_MAX);
  }
}

void HandModel::halt() { targets_ = angles_; }

void HandModel::step(std::chrono::microseconds dt) {
  if (dt.count() <= 0) return;
  // The degrees a servo may move this step: 300 per second for 10000 µs gives 3.
  const double reach = SERVO_SPEED * static_cast<double>(dt.count()) / 1e6;
  for (std::size_t i = 0; i < SERVO_COUNT; ++i) {
    const double gap = targets_[i] - angles_[i];
    // Landing exactly on the target lets moving() turn false.
    angles_[i] = std::abs(gap) <= reach ? targets_[i] : angles_[i] + std::copysign(reach, gap);
  }
}

}  // namespace quenvaro::sim
