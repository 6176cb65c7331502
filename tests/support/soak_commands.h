// The command mix of the soaks: every kind of command the console sends,
// with valid payloads, in a repeating pattern of slots each soak chooses.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

#include "link/link_event.h"

namespace quenvaro::testing {

enum class SoakSlot { Direct, Gesture, SetSide, Stop, Repeat, Nop };

// For links where every frame sent is to arrive: never two directs in a
// row, since a direct queued behind an unwritten direct replaces it.
std::vector<SoakSlot> every_frame_arrives_pattern();

class SoakCommands {
 public:
  SoakCommands(std::vector<SoakSlot> pattern, std::mt19937::result_type seed);

  // The command for the pattern's next slot: a direct's angles drawn over
  // the whole range (so its checksum is now and then 0xFF), the gestures in
  // turn, the sides alternating.
  Command next();

 private:
  std::vector<SoakSlot> pattern_;
  std::mt19937 rng_;
  std::size_t slot_ = 0;
  std::size_t gestures_ = 0;
  std::size_t sides_ = 0;
};

// How many commands a soak sends: QUENVARO_SOAK_COMMANDS, else `fallback`.
int soak_count(int fallback);

}  // namespace quenvaro::testing
