// The gesture buttons: the table lives in the session layer, shared with
// hand_ctl; the console's code keeps its names.
#pragma once

#include "session/gesture_table.h"

namespace quenvaro::console {
using session::Gesture;
using session::GESTURES;
}  // namespace quenvaro::console
