#include "sim/gestures.h"

#include <array>

#include "protocol/protocol.h"

namespace quenvaro::sim {

namespace {
// Servo order: index j1 j2, middle j1 j2, ring j1 j2, thumb j1 j2.
// 0 is straight, 180 fully curled.
// One column per servo, so a row reads as a pose.
// clang-format off
constexpr std::array<Gesture, 11> GESTURES = {{
    {"rock",      {180, 180, 180, 180, 180, 180,  90, 120}},  // fist, thumb over it
    {"scissors",  {  0,   0,   0,   0, 180, 180, 150, 150}},  // index and middle out
    {"paper",     {  0,   0,   0,   0,   0,   0,   0,   0}},  // flat open hand
    {"thumbs_up", {180, 180, 180, 180, 180, 180,   0,   0}},
    {"taunt1",    {  0,   0,  60,  60, 120, 120,   0,   0}},  // fanned wave
    {"taunt2",    {  0,   0, 180, 180, 180, 180,   0,   0}},  // index and thumb out
    {"open",      { 10,  10,  10,  10,  10,  10,  10,  10}},  // relaxed open
    {"close",     {180, 180, 180, 180, 180, 180, 180, 180}},  // tight fist, thumb in
    {"ok",        {110, 100,   0,   0,   0,   0,  90,  80}},  // index tip on thumb tip
    {"pinch",     { 90,  60, 170, 170, 170, 170,  90,  60}},  // index and thumb meet
    {"index",     {  0,   0, 180, 180, 180, 180, 150, 150}},  // pointing
}};
// clang-format on
}  // namespace

std::span<const Gesture> gestures() { return GESTURES; }

std::optional<Pose> gesture_pose(std::uint8_t id) {
  for (const Gesture& g : GESTURES) {
    if (command_id(g.command) == id) return g.pose;
  }
  return std::nullopt;
}

}  // namespace quenvaro::sim
