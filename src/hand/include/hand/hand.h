// The hand itself: four fingers of two servos each, angles in degrees.
//
// Finger f (0 index, 1 middle, 2 ring, 3 thumb) drives servo 2f as its
// joint 1 and servo 2f+1 as its joint 2. The two together move the finger:
// turned in opposite directions they bend it, turned the same way they swing
// it sideways; both at the centre hold it straight.
// The GPIO pins are the board's; the console only shows them.
#pragma once

#include <array>
#include <concepts>

namespace quenvaro::hand {

inline constexpr int FINGER_COUNT = 4;
inline constexpr int SERVO_COUNT = 2 * FINGER_COUNT;

inline constexpr int ANGLE_MIN = 0;
inline constexpr int ANGLE_MAX = 180;
inline constexpr int ANGLE_CENTRE = 90;  // every servo at start and after "centre"

struct Finger {
  const char* label;  // UTF-8
  int pin1;           // GPIO of joint 1
  int pin2;           // GPIO of joint 2
};

inline constexpr std::array<Finger, FINGER_COUNT> FINGERS{{
    {"食指", 4, 5},
    {"中指", 6, 7},
    {"无名指", 15, 16},
    {"拇指", 17, 18},
}};

// Index types vary between callers (Qt's int, std::array's size_t).
template <std::integral I>
constexpr I joint1_servo(I finger) {
  return static_cast<I>(2 * finger);
}
template <std::integral I>
constexpr I joint2_servo(I finger) {
  return static_cast<I>(2 * finger + 1);
}

// A finger's joints from its base, where both stand when it is straight
// (ANGLE_CENTRE plus its swing), and its flex, half their difference (below
// 0 it bends toward the palm). Unclamped: callers decide what the range does.
struct FingerJoints {
  int joint1;
  int joint2;
};
constexpr FingerJoints finger_joints(int base, int flex) { return {base + flex, base - flex}; }

// And back, for angles between whole degrees too (a finger on its way).
struct FingerBase {
  double base;
  double flex;
};
constexpr FingerBase finger_base(double joint1, double joint2) {
  return {(joint1 + joint2) / 2, (joint1 - joint2) / 2};
}

}  // namespace quenvaro::hand
