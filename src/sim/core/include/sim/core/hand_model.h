// The hand's servos, moving toward their targets at a fixed speed.
//
// Servos and angles as in hand/hand.h; a finger's two servos together bend
// and swing it (differential.h).
// Time advances only through step(), so a run is reproducible from the steps
// it was given. Plain C++, not thread-safe.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "hand/hand.h"

namespace quenvaro::sim {

using hand::FINGER_COUNT;
using hand::SERVO_COUNT;
inline constexpr double START_ANGLE = hand::ANGLE_CENTRE;
inline constexpr double SERVO_SPEED = 300.0;  // degrees per second

using Pose = std::array<std::uint8_t, SERVO_COUNT>;
using Angles = std::array<double, SERVO_COUNT>;

class HandModel {
 public:
  HandModel();  // every servo at START_ANGLE, at rest

  // New targets; angles above hand::ANGLE_MAX are the caller's error and are clamped.
  void set_targets(const Pose& pose);
  // Every servo stops where it is.
  void halt();
  // Moves each servo toward its target by at most SERVO_SPEED * dt; a
  // servo within reach lands exactly on its target.
  void step(std::chrono::microseconds dt);

  bool moving() const { return angles_ != targets_; }
  const Angles& angles() const { return angles_; }

 private:
  Angles angles_{};
  Angles targets_{};
};

}  // namespace quenvaro::sim
