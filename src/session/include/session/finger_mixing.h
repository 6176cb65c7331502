// The arithmetic behind the sliders: positions to whole values, a finger's
// bend and swing to its two servo angles, and the payload of `direct`. Plain
// C++, shared by the console's panels and hand_ctl.
#pragma once

#include <array>
#include <optional>

#include "hand/hand.h"
#include "link/link_event.h"
#include "protocol/protocol.h"

namespace quenvaro::session {

using hand::ANGLE_CENTRE;
using hand::ANGLE_MAX;
using hand::ANGLE_MIN;
using hand::FINGER_COUNT;
using hand::SERVO_COUNT;

using JointAngles = std::array<int, SERVO_COUNT>;

template <std::size_t N>
constexpr std::array<int, N> all_centred() {
  std::array<int, N> values{};
  values.fill(ANGLE_CENTRE);
  return values;
}
// Every servo, and every finger's swing, at start and after "centre".
inline constexpr JointAngles CENTRED_ANGLES = all_centred<SERVO_COUNT>();
inline constexpr std::array<int, FINGER_COUNT> CENTRED_SWINGS = all_centred<FINGER_COUNT>();

// The ranges of a finger's bend (flex, below 0 toward the palm) and swing
// (base) controls.
inline constexpr int FLEX_MIN = -70;
inline constexpr int FLEX_MAX = 70;
inline constexpr int BASE_MIN = 60;
inline constexpr int BASE_MAX = 120;

// A slider position truncated toward zero (-3.7 gives -3), kept inside
// lo..hi; NaN gives lo.
int slider_value(double position, int lo, int hi);

// The hand's mixing (hand::finger_joints), each joint clamped to
// ANGLE_MIN..ANGLE_MAX.
hand::FingerJoints mix_finger(int base, int flex);

// The angles in servo order, one byte each (clamped to ANGLE_MIN..ANGLE_MAX).
Bytes direct_payload(const JointAngles& angles);

// The angles a `direct` command sets (a TX event's command); nothing for
// any other command or a payload of another length.
std::optional<JointAngles> direct_angles(const Command& command);

}  // namespace quenvaro::session
