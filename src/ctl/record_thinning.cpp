/*
 * Reduces a drag's stream of timed angle frames to keyframes: a new key is set only where a linear
 * move from the current anchor to the newest frame would miss some frame in between by more than
 * MAX_DRAG_ERROR on any joint. DragThinner works one frame at a time for a recording; thin_drag
 * runs it over a whole span and appends the last frame.
 */
#include "ctl/record_thinning.h"

#include <algorithm>
#include <cstdlib>

#include "session/move_profile.h"

namespace quenvaro::ctl {

std::optional<TimedAngles> DragThinner::add(const TimedAngles& frame) {
  since_.push_back(frame);
  // While every frame in between still lies on the line from the anchor, the segment keeps
  // growing.
  if (reaches(frame)) return std::nullopt;
  // The frame before this one ends the line; the next starts there.
  anchor_ = since_[since_.size() - 2];
  since_ = {frame};
  return anchor_;
}

std::optional<TimedAngles> DragThinner::finish() const {
  if (since_.empty()) return std::nullopt;
  return since_.back();
}

bool DragThinner::reaches(const TimedAngles& to) const {
  const auto duration = to.at - anchor_.at;
  // The newest frame is the line's end, so only the frames before it are checked.
  return std::all_of(since_.begin(), since_.end() - 1, [&](const TimedAngles& f) {
    const session::JointAngles replayed = session::move_angles(
        anchor_.angles, to.angles, f.at - anchor_.at, duration, session::MoveProfile::Linear);
    return std::equal(replayed.begin(), replayed.end(), f.angles.begin(),
                      [](int a, int b) { return std::abs(a - b) <= MAX_DRAG_ERROR; });
  });
}

std::vector<TimedAngles> thin_drag(std::span<const TimedAngles> frames) {
  std::vector<TimedAngles> keys;
  if (frames.empty()) return keys;
  DragThinner thinner(frames.front());
  for (const TimedAngles& f : frames.subspan(1)) {
    // Each key is the frame before the first one that broke the line.
    if (const auto key = thinner.add(f)) keys.push_back(*key);
  }
  if (const auto last = thinner.finish()) keys.push_back(*last);
  return keys;
}

}  // namespace quenvaro::ctl
