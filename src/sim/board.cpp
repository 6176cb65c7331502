/*
 * Decides each frame's status and drives the hand model. handle() validates the frame, run()
 * dispatches by id, and the start functions set targets and record which command owns the move.
 * advance() steps the hand and reports that command once the hand stops.
 */
#include "sim/board.h"

#include <algorithm>

#include "sim/gestures.h"

namespace quenvaro::sim {

namespace {
// Looked up on first use: the command table is another file's static and
// may not be built yet while this file's statics are.
struct Ids {
  std::uint8_t nop = command_id("nop");
  std::uint8_t direct = command_id("direct");
  std::uint8_t set_side = command_id("set_side");
  std::uint8_t repeat = command_id("repeat");
  std::uint8_t stop = command_id("stop");
};
const Ids& ids() {
  static const Ids table;
  return table;
}

// The length a command's payload must have; direct carries one angle per servo.
std::size_t payload_size_for(std::uint8_t id) {
  if (id == ids().direct) return SERVO_COUNT;
  if (id == ids().set_side) return 1;
  return 0;
}
}  // namespace

std::uint8_t Board::handle(const ParsedFrame& frame) {
  // A failed checksum answers BAD_PARAM before the id is even looked at.
  if (frame.kind != ParsedFrame::Kind::Good) return STATUS_BAD_PARAM;
  if (!is_known_command(frame.id)) return STATUS_INVALID;
  if (frame.payload.size() != payload_size_for(frame.id)) return STATUS_BAD_PARAM;
  return run(frame.id, frame.payload);
}

std::uint8_t Board::run(std::uint8_t id, ByteView payload) {
  const Ids& cmd = ids();
  if (id == cmd.nop) return STATUS_OK;
  if (id == cmd.direct) return start_direct(payload);
  if (id == cmd.set_side) {
    // payload[0] exists because handle() already checked set_side's length of 1.
    if (payload[0] != 1 && payload[0] != 2) return STATUS_BAD_PARAM;
    side_ = static_cast<Side>(payload[0]);
    return STATUS_OK;
  }
  if (id == cmd.stop) {
    // Clearing move_ means advance() never reports the cancelled move.
    hand_.halt();
    move_ = Move::None;
    return STATUS_OK;
  }
  if (id == cmd.repeat) {
    // Busy is checked before the missing gesture, so a repeat during a gesture answers BUSY.
    if (move_ == Move::Gesture) return STATUS_BUSY;
    if (!last_gesture_) return STATUS_BAD_PARAM;
    return start_gesture(cmd.repeat, *last_gesture_);
  }
  return start_gesture(id, id);
}

std::uint8_t Board::start_gesture(std::uint8_t id, std::uint8_t gesture) {
  // Only a running gesture refuses; a direct move is simply replaced.
  if (move_ == Move::Gesture) return STATUS_BUSY;
  const auto pose = gesture_pose(gesture);
  if (!pose) return STATUS_INVALID;  // unreachable for ids of the table
  hand_.set_targets(*pose);
  move_ = Move::Gesture;
  move_command_ = id;
  last_gesture_ = gesture;
  return STATUS_OK;
}

std::uint8_t Board::start_direct(ByteView payload) {
  if (std::any_of(payload.begin(), payload.end(), [](std::uint8_t a) { return a > MAX_ANGLE; })) {
    return STATUS_BAD_PARAM;
  }
  Pose pose{};
  std::copy(payload.begin(), payload.end(), pose.begin());
  hand_.set_targets(pose);
  move_ = Move::Direct;
  move_command_ = ids().direct;
  return STATUS_OK;
}

std::optional<std::uint8_t> Board::advance(std::chrono::microseconds dt) {
  hand_.step(dt);
  if (move_ == Move::None || hand_.moving()) return std::nullopt;
  // Reset so the same move is reported only once; a pose equal to the current angles ends at the
  // next advance().
  move_ = Move::None;
  return move_command_;
}

}  // namespace quenvaro::sim
