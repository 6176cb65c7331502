// How a finger's two servos move it. Each finger hangs on a differential:
// turning its servos in opposite directions bends it, turning them the same
// way swings it sideways, as the console's bend and swing control assumes
// (joint 1 = swing + 90 + flex, joint 2 = swing + 90 - flex, where a negative
// flex bends). Both servos at 90 hold the finger straight and centred.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace quenvaro::sim {

struct FingerPose {
  double curl = 0;   // 0 straight, 90 fully curled toward the palm, below 0 bent back
  double swing = 0;  // 0 centred; above 0 toward the thumb ("左摆"), below 0 away
};

constexpr FingerPose finger_pose(double joint1, double joint2) {
  return {(joint2 - joint1) / 2, (joint1 + joint2) / 2 - 90};
}

// The two servo angles that give a pose. A pose out of the servos' reach
// (|curl| + |swing| above 90) does not compile in a constant table.
constexpr std::array<std::uint8_t, 2> servo_angles(int curl, int swing) {
  const int low = 90 + swing - curl;
  const int high = 90 + swing + curl;
  if (low < 0 || low > 180 || high < 0 || high > 180) {
    throw std::out_of_range("a pose beyond the servos' reach");
  }
  return {static_cast<std::uint8_t>(90 + swing - curl),
          static_cast<std::uint8_t>(90 + swing + curl)};
}

}  // namespace quenvaro::sim
