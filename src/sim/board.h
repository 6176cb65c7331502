// What the hand controller does with each command, and when it is done.
//
// Status of a frame, checked in this order:
//   checksum fails                              -> 0x02 参数错误
//   id not in the command table                 -> 0x01 无效命令
//   wrong payload length (direct 8, set_side 1,
//   others 0), an angle above 180, a side
//   other than 1 (right) or 2 (left)            -> 0x02 参数错误
//   a gesture or repeat while a gesture moves   -> 0x03 忙
//   repeat before any gesture                   -> 0x02 参数错误
//   anything else                               -> 0x00 OK
// A gesture, repeat or direct starts a move; advance() reports its end once,
// and the caller answers it with 0x10 完成. A direct move or stop cancels
// the move under way, which then never reports; a gesture may cancel a direct
// move. Plain C++, not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "sim/frame_parser.h"
#include "sim/hand_model.h"

namespace quenvaro::sim {

enum class Side : std::uint8_t { Right = 1, Left = 2 };

inline constexpr std::uint8_t STATUS_OK = 0x00;
inline constexpr std::uint8_t STATUS_INVALID = 0x01;
inline constexpr std::uint8_t STATUS_BAD_PARAM = 0x02;
inline constexpr std::uint8_t STATUS_BUSY = 0x03;
inline constexpr std::uint8_t STATUS_DONE = 0x10;

class Board {
 public:
  // The status answering a complete frame (Good or BadChecksum); carries out
  // the command when it is accepted.
  std::uint8_t handle(const ParsedFrame& frame);

  // Moves the hand on by dt. Returns the id of the command whose move ended
  // in this step (0xFE for a repeated gesture), at most once per move.
  std::optional<std::uint8_t> advance(std::chrono::microseconds dt);

  const HandModel& hand() const { return hand_; }
  Side side() const { return side_; }
  bool gesture_moving() const { return move_ == Move::Gesture; }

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
