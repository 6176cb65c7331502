/*
 * Turns slider positions into joint angles and builds or reads back the direct command's payload,
 * clamping at each step so every angle stays within ANGLE_MIN..ANGLE_MAX.
 */
#include "session/finger_mixing.h"

#include <algorithm>
#include <cmath>

namespace quenvaro::session {

int slider_value(double position, int lo, int hi) {
  // NaN has no order, so clamp could not place it; it maps to lo.
  if (std::isnan(position)) return lo;
  // Clamp before converting: the conversion of an out-of-range double is undefined.
  const double whole = std::trunc(position);
  return static_cast<int>(std::clamp(whole, static_cast<double>(lo), static_cast<double>(hi)));
}

hand::FingerJoints mix_finger(int base, int flex) {
  const auto [joint1, joint2] = hand::finger_joints(base, flex);
  // The two joints are clamped independently, so one hitting a limit leaves the other unchanged.
  return {std::clamp(joint1, ANGLE_MIN, ANGLE_MAX), std::clamp(joint2, ANGLE_MIN, ANGLE_MAX)};
}

Bytes direct_payload(const JointAngles& angles) {
  Bytes payload;
  payload.reserve(angles.size());
  for (const int angle : angles) {
    // Each angle is clamped before it is narrowed to one byte.
    payload.push_back(static_cast<std::uint8_t>(std::clamp(angle, ANGLE_MIN, ANGLE_MAX)));
  }
  return payload;
}

std::optional<JointAngles> direct_angles(const Command& command) {
  // Only a direct command carrying exactly SERVO_COUNT bytes gives angles; anything else gives
  // nothing.
  if (command.id != CMD.at("direct") || command.payload.size() != SERVO_COUNT) return std::nullopt;
  JointAngles angles{};
  std::copy(command.payload.begin(), command.payload.end(), angles.begin());
  return angles;
}

}  // namespace quenvaro::session
