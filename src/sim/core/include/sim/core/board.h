// What the hand controller does with each command, and when it is done.
//
// Status of a frame, checked in this order:
//   checksum fails                                -> STATUS_BAD_PARAM
//   id not in the command table                   -> STATUS_INVALID
//   payload length other than the table's, an
//   angle above hand::ANGLE_MAX, a set_side byte
//   that is no Side                               -> STATUS_BAD_PARAM
//   a gesture or repeat while a gesture moves     -> STATUS_BUSY
//   repeat before any gesture                     -> STATUS_BAD_PARAM
//   anything else                                 -> STATUS_OK
// A gesture, repeat or direct starts a move; advance() reports its end once,
// and the caller answers it with STATUS_DONE. A direct move or stop cancels
// the move under way, which then never reports; a gesture may cancel a direct
// move. A gesture of the command table that has no pose here holds the hand
// where it is and is done at once. Plain C++, not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "protocol/frame_parser.h"
#include "protocol/protocol.h"
#include "sim/core/hand_model.h"

namespace quenvaro::sim {

class Board {
 public:
  // The status answering a complete frame (Good or BadChecksum); carries out
  // the command when it is accepted.
  std::uint8_t handle(const ParsedFrame& frame);

  // Moves the hand on by dt. Returns the id of the command whose move ended
  // in this step (repeat's for a repeated gesture), at most once per move.
  std::optional<std::uint8_t> advance(std::chrono::microseconds dt);

  const HandModel& hand() const { return hand_; }
  Side side() const { return side_; }

 private:
  enum class Move { None, Gesture, Direct };

  std::uint8_t run(std::uint8_t id, ByteView payload);
  std::uint8_t start_gesture(std::uint8_t id, std::uint8_t gesture);
  std::uint8_t start_direct(ByteView payload);

  HandModel hand_;
  Side side_ = Side::Right;
  Move move_ = Move::None;
  std::uint8_t move_command_ = 0;
  std::optional<std::uint8_t> last_gesture_;
};

}  // namespace quenvaro::sim
