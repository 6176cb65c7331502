// A slider drag as the console sent it, thinned to the keyframes of a
// piecewise-linear path: from one keyframe to the next the angles are those
// of a linear move (session::move_angles, rounded as the replay rounds
// them), and every recorded frame is within MAX_DRAG_ERROR degrees of that
// path at its time. Greedy and online: a keyframe is final as soon as the
// frame after it cannot be reached in one line, so the recorder writes it
// at once. Plain arithmetic; not thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "session/finger_mixing.h"

namespace quenvaro::ctl {

inline constexpr int MAX_DRAG_ERROR = 1;  // degrees

struct TimedAngles {
  std::chrono::milliseconds at{0};  // since the recording began
  session::JointAngles angles{};
  bool operator==(const TimedAngles&) const = default;
};

class DragThinner {
 public:
  // The drag's first frame: where its path starts.
  explicit DragThinner(const TimedAngles& first) : anchor_(first) {}

  // The drag's next frame (none earlier than the one before); the keyframe
  // it makes final, if any.
  std::optional<TimedAngles> add(const TimedAngles& frame);
  // The drag's last keyframe: its last frame, or nothing when the drag was
  // its first frame alone.
  std::optional<TimedAngles> finish() const;

 private:
  // Whether the line from anchor_ to `to` passes every frame since anchor_.
  bool reaches(const TimedAngles& to) const;

  TimedAngles anchor_;              // the last keyframe
  std::vector<TimedAngles> since_;  // the frames after it, the latest last
};

// The keyframes after the first frame of `frames` (a drag in time order).
std::vector<TimedAngles> thin_drag(std::span<const TimedAngles> frames);

}  // namespace quenvaro::ctl
