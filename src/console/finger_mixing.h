// The arithmetic behind the sliders: positions to whole values, a finger's
// bend and swing to its two servo angles, and the payload of `direct`.
#pragma once

#include <array>

#include "protocol/protocol.h"

namespace quenvaro::console {

inline constexpr int SERVO_COUNT = 8;
inline constexpr int FINGER_COUNT = 4;
inline constexpr int ANGLE_MIN = 0;
inline constexpr int ANGLE_MAX = 180;
inline constexpr int ANGLE_CENTRE = 90;

using JointAngles = std::array<int, SERVO_COUNT>;

// A slider position truncated toward zero (-3.7 gives -3), kept inside
// lo..hi; NaN gives lo.
int slider_value(double position, int lo, int hi);

struct FingerAngles {
  int joint1;
  int joint2;
};

// joint1 = base + flex, joint2 = base - flex, each clamped to 0..180.
FingerAngles mix_finger(int base, int flex);

// The eight angles in servo order, one byte each (clamped to 0..180).
Bytes direct_payload(const JointAngles& angles);

}  // namespace quenvaro::console
