// A finger's pose as the simulator draws it, from and to its two servo
// angles (the hand's own mixing, hand.h): opposite turns bend it, the same
// turn swings it sideways; both servos at the centre hold it straight.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

#include "hand/hand.h"

namespace quenvaro::sim {

struct FingerPose {
  double curl = 0;   // 0 straight, 90 fully curled toward the palm, below 0 past straight
  double swing = 0;  // 0 centred; above 0 toward the thumb ("左摆"), below 0 away
};

// The largest |curl| + |swing| the servos reach.
inline constexpr int REACH = hand::ANGLE_MAX - hand::ANGLE_CENTRE;
static_assert(hand::ANGLE_CENTRE - hand::ANGLE_MIN == REACH, "the centre halves the range");

constexpr FingerPose finger_pose(double joint1, double joint2) {
  const hand::FingerBase mix = hand::finger_base(joint1, joint2);
  return {-mix.flex, mix.base - hand::ANGLE_CENTRE};
}

// The two servo angles that give a pose. A pose out of the servos' reach
// (|curl| + |swing| above 90) does not compile in a constant table.
constexpr std::array<std::uint8_t, 2> servo_angles(int curl, int swing) {
  const auto [low, high] = hand::finger_joints(hand::ANGLE_CENTRE + swing, -curl);
  if (low < hand::ANGLE_MIN || high < hand::ANGLE_MIN || low > hand::ANGLE_MAX ||
      high > hand::ANGLE_MAX) {
    throw std::out_of_range("a pose beyond the servos' reach");
  }
  return {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)};
}

}  // namespace quenvaro::sim
