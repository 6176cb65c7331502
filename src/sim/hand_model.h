// Eight servos that move toward their targets at a fixed speed.
//
// Servo 2f is joint 1 and servo 2f+1 joint 2 of finger f (0 index, 1 middle,
// 2 ring, 3 thumb), which together bend and swing it (differential.h).
// Angles are degrees, 0 to 180.
// Time advances only through step(), so a run is reproducible from the steps
// it was given. Plain C++, not thread-safe.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quenvaro::sim {

inline constexpr std::size_t SERVO_COUNT = 8;
inline constexpr std::size_t FINGER_COUNT = 4;
inline constexpr std::uint8_t MAX_ANGLE = 180;
inline constexpr double START_ANGLE = 90.0;
inline constexpr double SERVO_SPEED = 300.0;  // degrees per second

using Pose = std::array<std::uint8_t, SERVO_COUNT>;
using Angles = std::array<double, SERVO_COUNT>;

class HandModel {
 public:
  HandModel();  // every servo at START_ANGLE, at rest

  // New targets; angles above MAX_ANGLE are the caller's error and are clamped.
  void set_targets(const Pose& pose);
  // Every servo stops where it is.
  void halt();
  // Moves each servo toward its target by at most SERVO_SPEED * dt; a
  // servo within reach lands exactly on its target.
  void step(std::chrono::microseconds dt);

  bool moving() const { return angles_ != targets_; }
  const Angles& angles() const { return angles_; }
  const Angles& targets() const { return targets_; }

 private:
  Angles angles_{};
  Angles targets_{};
};

}  // namespace quenvaro::sim
