/*
 * Generates an endless command stream by cycling through a slot pattern. Gestures and sides each
 * keep their own counter, so they advance only when their slots come up. Angles come from an
 * mt19937 seeded by the caller, so the same seed and pattern give the same stream.
 */
#include "support/soak_commands.h"

#include <cstdlib>
#include <utility>

#include "hand/hand.h"
#include "protocol/protocol.h"

namespace quenvaro::testing {

namespace {

const std::vector<std::uint8_t>& gesture_ids() {
  // Built once on the first call, in the command table's order, which is the order the gestures
  // then take in turn.
  static const std::vector<std::uint8_t> ids = [] {
    std::vector<std::uint8_t> found;
    for (const CommandInfo& c : CMD) {
      if (c.kind == CommandKind::Gesture) found.push_back(c.id);
    }
    return found;
  }();
  return ids;
}

}  // namespace

std::vector<SoakSlot> every_frame_arrives_pattern() {
  using enum SoakSlot;
  // Twelve slots with a non-direct between every two directs, including across the wrap from Nop
  // back to Direct.
  return {Direct, Gesture, Direct, SetSide, Stop, Repeat,
          Direct, Gesture, Direct, SetSide, Stop, Nop};
}

SoakCommands::SoakCommands(std::vector<SoakSlot> pattern, std::mt19937::result_type seed)
    : pattern_(std::move(pattern)), rng_(seed) {}

Command SoakCommands::next() {
  // The slot counter wraps around the pattern, so next() can be called any number of times.
  const SoakSlot slot = pattern_[slot_++ % pattern_.size()];
  switch (slot) {
    case SoakSlot::Direct: {
      Bytes angles(hand::SERVO_COUNT);
      // Modulo ANGLE_MAX + 1 gives each servo an angle from 0 to ANGLE_MAX inclusive.
      for (std::uint8_t& a : angles) a = static_cast<std::uint8_t>(rng_() % (hand::ANGLE_MAX + 1));
      return {CMD.at("direct"), angles};
    }
    case SoakSlot::Gesture:
      return {gesture_ids()[gestures_++ % gesture_ids().size()], {}};
    case SoakSlot::SetSide:
      return {CMD.at("set_side"),
              {static_cast<std::uint8_t>(sides_++ % 2 == 0 ? Side::Right : Side::Left)}};
    case SoakSlot::Stop:
      return {CMD.at("stop"), {}};
    case SoakSlot::Repeat:
      return {CMD.at("repeat"), {}};
    case SoakSlot::Nop:
      // Falls through to the nop after the switch.
      break;
  }
  return {CMD.at("nop"), {}};
}

int soak_count(int fallback) {
  const char* n = std::getenv("QUENVARO_SOAK_COMMANDS");
  // atoi gives 0 for text that is not a number, so a set but malformed value means zero commands
  // rather than the fallback.
  return n != nullptr ? std::atoi(n) : fallback;
}

}  // namespace quenvaro::testing
