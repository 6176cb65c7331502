// The frames of one timed move as its time passes, on any clock: the run
// asks with the real one, --dry-run with a clock that ticks one link pace a
// frame. A frame's angles are those of the moment it can go, so a slow link
// (a late answer, a busy worker) means fewer frames, never a slower move.
//
// Rules:
// - The move begins at `start`; the board is taken to be at `from` then, so
//   a frame goes only when its angles differ from the last one sent.
// - The last frame, the target's exact angles, goes at start + duration (or
//   at once, if that moment has passed), and only the last has them. Every
//   frame before it leaves room for it: the link's pace as seen between the
//   last two frames asked for, SerialWorker::FRAME_PAUSE at the least.
// - A move of no duration is one frame of the target at its start. A move
//   where no angle changes is one frame of the target at its end: the move
//   still takes its time, so a hold in a recording keeps its length.
//
// Not thread-safe; plain arithmetic, nothing blocks.
#pragma once

#include <chrono>
#include <optional>

#include "ctl/plan.h"

namespace quenvaro::ctl {

class MoveFrames {
 public:
  using Time = std::chrono::steady_clock::time_point;

  struct Frame {
    Time at;  // when it is to go
    session::JointAngles angles;
    bool last = false;
  };

  MoveFrames(const MoveStep& move, Time start);

  // The next frame, when the link can take one at `earliest` at the soonest;
  // nothing once the last has been given.
  std::optional<Frame> next(Time earliest);
  Time end() const { return start_ + move_.duration; }

 private:
  MoveStep move_;
  Time start_;
  session::JointAngles sent_;
  std::optional<Time> last_at_;  // of the last frame given
  bool over_ = false;
};

}  // namespace quenvaro::ctl
