// The pose the hand takes for each gesture command.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sim/core/hand_model.h"

namespace quenvaro::sim {

struct Gesture {
  std::uint8_t command;  // id of a gesture command
  Pose pose;
};

// Every gesture command with its pose, in command-id order.
std::span<const Gesture> gestures();

// The pose of a gesture command, or nothing for an id that has no pose here
// (nop, direct, set_side, repeat, stop, unknown ids).
std::optional<Pose> gesture_pose(std::uint8_t id);

}  // namespace quenvaro::sim
