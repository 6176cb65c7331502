// The four fingers in servo order: finger f drives servo 2f (joint 1) and
// servo 2f+1 (joint 2). The GPIO pins are the board's; they are shown only.
#pragma once

#include <array>

namespace quenvaro::console {

struct Finger {
  const char* label;  // UTF-8
  int pin1;
  int pin2;
};

inline constexpr std::array<Finger, 4> FINGERS{{
    {"食指", 4, 5},
    {"中指", 6, 7},
    {"无名指", 15, 16},
    {"拇指", 17, 18},
}};

constexpr int joint1_servo(int finger) { return 2 * finger; }
constexpr int joint2_servo(int finger) { return 2 * finger + 1; }

}  // namespace quenvaro::console
