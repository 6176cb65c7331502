// The thinning of a slider drag: whatever the drag, its keyframes replayed
// as linear moves (the replay's own arithmetic) pass within 1 degree of
// every frame the console sent, at that frame's time; a straight drag is one
// move, and a turn costs a keyframe.
#include "ctl/record_thinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "session/move_profile.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::ctl::thin_drag;
using quenvaro::ctl::TimedAngles;
using quenvaro::session::CENTRED_ANGLES;
using quenvaro::session::JointAngles;
using quenvaro::session::move_angles;
using quenvaro::session::MoveProfile;

// A drag: frames from 0 to `length`, `step` ms apart (every third one 7 ms
// later, as a busy console sends them), the angles of `shape` at each.
std::vector<TimedAngles> drag(int length, int step,
                              const std::function<JointAngles(double ms)>& shape) {
  std::vector<TimedAngles> frames;
  for (int t = 0, n = 0; t <= length; t += step + (++n % 3 == 0 ? 7 : 0)) {
    frames.push_back({std::chrono::milliseconds(t), shape(t)});
  }
  return frames;
}

// Servo 2 from 90 towards `to` over 400 ms, the slider's whole degrees.
JointAngles ramp(double ms, int to) {
  JointAngles a = CENTRED_ANGLES;
  a[2] = static_cast<int>(std::lround(90 + (to - 90) * std::min(ms, 400.0) / 400.0));
  return a;
}

// The largest error of the replayed path at any recorded frame; keyframes
// are frames of the drag, each ending the line the frames before it are on.
int worst_error(const std::vector<TimedAngles>& frames, const std::vector<TimedAngles>& keys) {
  int worst = 0;
  TimedAngles from = frames.front();
  std::size_t next = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const TimedAngles& f = frames[i];
    if (next == keys.size()) return 1000;  // a frame after the last keyframe
    const TimedAngles& to = keys[next];
    const JointAngles at =
        move_angles(from.angles, to.angles, f.at - from.at, to.at - from.at, MoveProfile::Linear);
    for (std::size_t s = 0; s < at.size(); ++s) {
      worst = std::max(worst, std::abs(at[s] - f.angles[s]));
    }
    if (f == to) from = keys[next++];
  }
  return next == keys.size() ? worst : 1000;
}

struct DragCase {
  std::string name;
  std::vector<TimedAngles> frames;
  std::size_t most_keys;  // at most this many keyframes
};

class Drags : public ::testing::TestWithParam<DragCase> {};

TEST_P(Drags, ReplayWithinOneDegreeOfEveryFrameAndEndOnTheLast) {
  const DragCase& c = GetParam();
  const std::vector<TimedAngles> keys = thin_drag(c.frames);
  if (c.frames.size() == 1) {
    EXPECT_TRUE(keys.empty());
    return;
  }
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), c.frames.back());
  EXPECT_LE(keys.size(), c.most_keys);
  EXPECT_LE(worst_error(c.frames, keys), 1);
}

JointAngles sine(double ms) {
  JointAngles a = CENTRED_ANGLES;
  for (std::size_t s = 0; s < a.size(); ++s) {
    const double phase = static_cast<double>(s) * 0.7;
    a[s] = static_cast<int>(90 + 60 * std::sin(2 * std::numbers::pi * ms / 1500 + phase));
  }
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Thinning, Drags,
    ::testing::Values(
        DragCase{"Straight", drag(400, 10, [](double ms) { return ramp(ms, 130); }), 1},
        DragCase{"StraightAndSlow", drag(3000, 20, [](double ms) { return ramp(ms / 7.5, 100); }),
                 1},
        DragCase{"ThereAndBack",
                 drag(800, 10, [](double ms) { return ramp(ms < 400 ? ms : 800 - ms, 170); }), 3},
        DragCase{"EightServosOnCurves", drag(3000, 10, sine), 150},
        DragCase{"OneFrame", {{0ms, CENTRED_ANGLES}}, 0},
        DragCase{"TwoFramesAtOneTime",
                 {{0ms, CENTRED_ANGLES}, {10ms, ramp(400, 100)}, {10ms, ramp(400, 120)}},
                 2}),
    [](const ::testing::TestParamInfo<DragCase>& p) { return p.param.name; });

}  // namespace
