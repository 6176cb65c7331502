/*
 * Validates each frame, dispatches its command by id and tracks which command owns the current
 * move, so that advance() can report it once the hand stops. Dispatch is a switch on CMD.at()
 * values, so those lookups must be constant expressions.
 */
#include "sim/core/board.h"

#include <algorithm>

#include "sim/core/gestures.h"

namespace quenvaro::sim {

namespace {
bool is_side(std::uint8_t byte) {
  return byte == static_cast<std::uint8_t>(Side::Right) ||
         byte == static_cast<std::uint8_t>(Side::Left);
}
}  // namespace

std::uint8_t Board::handle(const ParsedFrame& frame) {
  // A failed checksum answers BAD_PARAM before the id is looked at; the length check keeps
  // payload[0] and the direct copy in bounds.
  if (frame.kind != ParsedFrame::Kind::Good) return STATUS_BAD_PARAM;
  if (!is_known_command(frame.id)) return STATUS_INVALID;
  if (frame.payload.size() != payload_size(frame.id)) return STATUS_BAD_PARAM;
  return run(frame.id, frame.payload);
}

std::uint8_t Board::run(std::uint8_t id, ByteView payload) {
  switch (id) {
    case CMD.at("nop"):
      return STATUS_OK;
    case CMD.at("direct"):
      return start_direct(payload);
    case CMD.at("set_side"):
      if (!is_side(payload[0])) return STATUS_BAD_PARAM;
      side_ = static_cast<Side>(payload[0]);
      return STATUS_OK;
    case CMD.at("stop"):
      hand_.halt();
      move_ = Move::None;
      return STATUS_OK;
    case CMD.at("repeat"):
      // BUSY is checked before the missing gesture.
      if (move_ == Move::Gesture) return STATUS_BUSY;
      if (!last_gesture_) return STATUS_BAD_PARAM;
      return start_gesture(id, *last_gesture_);
    default:
      return start_gesture(id, id);
  }
}

std::uint8_t Board::start_gesture(std::uint8_t id, std::uint8_t gesture) {
  if (move_ == Move::Gesture) return STATUS_BUSY;
  if (const auto pose = gesture_pose(gesture)) {
    hand_.set_targets(*pose);
  } else {
    hand_.halt();
  }
  move_ = Move::Gesture;
  move_command_ = id;
  last_gesture_ = gesture;
  return STATUS_OK;
}

std::uint8_t Board::start_direct(ByteView payload) {
  if (std::any_of(payload.begin(), payload.end(),
                  [](std::uint8_t a) { return a > hand::ANGLE_MAX; })) {
    return STATUS_BAD_PARAM;
  }
  Pose pose{};
  std::copy(payload.begin(), payload.end(), pose.begin());
  hand_.set_targets(pose);
  move_ = Move::Direct;
  move_command_ = CMD.at("direct");
  return STATUS_OK;
}

std::optional<std::uint8_t> Board::advance(std::chrono::microseconds dt) {
  hand_.step(dt);
  if (move_ == Move::None || hand_.moving()) return std::nullopt;
  // Reset so each move is reported only once.
  move_ = Move::None;
  return move_command_;
}

}  // namespace quenvaro::sim
