#include "sim/core/gestures.h"

#include <array>

#include "protocol/protocol.h"
#include "sim/core/differential.h"

namespace quenvaro::sim {

namespace {
// A pose from each finger's curl and swing (see differential.h), in finger
// order: index, middle, ring, thumb.
constexpr Pose pose(std::array<std::array<int, 2>, FINGER_COUNT> fingers) {
  Pose out{};
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    const auto servos = servo_angles(fingers[f][0], fingers[f][1]);
    out[hand::joint1_servo(f)] = servos[0];
    out[hand::joint2_servo(f)] = servos[1];
  }
  return out;
}

// {curl, swing} per finger; a positive swing moves toward the thumb.
// clang-format off
constexpr auto GESTURES = std::to_array<Gesture>({
    {CMD.at("rock"),      pose({{{90,   0}, {90,   0}, {90,   0}, {50,  0}}})},  // fist, thumb over it
    {CMD.at("scissors"),  pose({{{ 0,  12}, { 0, -12}, {90,   0}, {60,  0}}})},  // index and middle out
    {CMD.at("paper"),     pose({{{ 0,  10}, { 0,   0}, { 0, -10}, { 0, 15}}})},  // flat open hand, spread
    {CMD.at("thumbs_up"), pose({{{90,   0}, {90,   0}, {90,   0}, { 0,  0}}})},
    {CMD.at("taunt1"),    pose({{{ 0,  10}, {30,   0}, {60, -10}, { 0, 10}}})},  // fanned wave
    {CMD.at("taunt2"),    pose({{{ 0,   0}, {90,   0}, {90,   0}, { 0, 10}}})},  // index and thumb out
    {CMD.at("open"),      pose({{{10,   0}, {10,   0}, {10,   0}, {10,  0}}})},  // relaxed open
    {CMD.at("close"),     pose({{{90,   0}, {90,   0}, {90,   0}, {90,  0}}})},  // tight fist, thumb in
    {CMD.at("ok"),        pose({{{55,   0}, { 0,  -5}, { 0, -12}, {45,  0}}})},  // index tip on thumb tip
    {CMD.at("pinch"),     pose({{{40,   0}, {85,   0}, {85,   0}, {40,  0}}})},  // index and thumb meet
    {CMD.at("index"),     pose({{{ 0,   0}, {90,   0}, {90,   0}, {70,  0}}})},  // pointing
});
// clang-format on
}  // namespace

std::span<const Gesture> gestures() { return GESTURES; }

std::optional<Pose> gesture_pose(std::uint8_t id) {
  for (const Gesture& g : GESTURES) {
    if (g.command == id) return g.pose;
  }
  return std::nullopt;
}

}  // namespace quenvaro::sim
