#include "ctl/move_frames.h"

#include <algorithm>

#include "link/serial_worker.h"

namespace quenvaro::ctl {

MoveFrames::MoveFrames(const MoveStep& move, Time start)
    : move_(move), start_(start), sent_(move.from) {}

std::optional<MoveFrames::Frame> MoveFrames::next(Time earliest) {
  if (over_) return std::nullopt;
  // The link's pace as it shows: how long after the last frame the next
  // could go. The last frame before the target leaves that much room.
  const auto pace =
      last_at_ ? std::max<std::chrono::nanoseconds>(SerialWorker::FRAME_PAUSE, earliest - *last_at_)
               : std::chrono::nanoseconds(SerialWorker::FRAME_PAUSE);
  // Slot by slot to the first moment the rounded angles change.
  for (Time at = std::max(earliest, start_); at + pace <= end(); at += SerialWorker::FRAME_PAUSE) {
    const session::JointAngles angles =
        session::move_angles(move_.from, move_.to, at - start_, move_.duration, move_.profile);
    // The target's angles are for the last frame, at the end.
    if (angles != sent_ && angles != move_.to) {
      sent_ = angles;
      last_at_ = at;
      return Frame{at, angles, false};
    }
  }
  over_ = true;
  return Frame{std::max(earliest, end()), move_.to, true};
}

}  // namespace quenvaro::ctl
