// The sliders' arithmetic: it lives in the session layer, shared with
// hand_ctl; the console's code keeps its names.
#pragma once

#include "session/finger_mixing.h"

namespace quenvaro::console {
using hand::ANGLE_CENTRE;
using hand::ANGLE_MAX;
using hand::ANGLE_MIN;
using hand::FINGER_COUNT;
using hand::SERVO_COUNT;
using session::BASE_MAX;
using session::BASE_MIN;
using session::CENTRED_ANGLES;
using session::CENTRED_SWINGS;
using session::direct_angles;
using session::direct_payload;
using session::FLEX_MAX;
using session::FLEX_MIN;
using session::JointAngles;
using session::mix_finger;
using session::slider_value;
}  // namespace quenvaro::console
