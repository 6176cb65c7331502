// The dry run's schedule of a recording: a drag's moves one after another,
// each beginning where the one before ended, so each keyframe is on its time
// and the whole is as long as the recording.
#include "ctl/schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace quenvaro::ctl;
using quenvaro::session::JointAngles;
using std::chrono::milliseconds;

JointAngles bent(int servo2) { return {90, 90, servo2, 90, 90, 90, 90, 90}; }

MoveStep linear(int from, int to, milliseconds over) {
  return MoveStep{bent(from), bent(to), over, quenvaro::session::MoveProfile::Linear, {}};
}

TEST(Schedule, ADragsKeyframesAndWhatFollowsKeepTheRecordingsTimes) {
  const std::uint8_t direct = quenvaro::CMD.at("direct");
  const std::uint8_t stop = quenvaro::CMD.at("stop");
  const Plan plan{{SleepStep{300ms}, SendStep{direct, {90, 90, 90, 90, 90, 90, 90, 90}, {}},
                   linear(90, 100, 100ms), linear(100, 130, 120ms), linear(130, 130, 200ms),
                   SleepStep{50ms}, SendStep{stop, {}, {}}},
                  {}};
  std::vector<milliseconds> at;  // the direct frame, each move's target, the stop
  milliseconds last{0};
  for (const Planned& p : schedule(plan, 5s)) {
    ASSERT_TRUE(p.frame);
    EXPECT_GE(p.at - last, at.empty() ? 0ms : 10ms) << p.at.count();
    last = p.at;
    if (p.note != "move") at.push_back(p.at);
  }
  EXPECT_EQ(at, (std::vector<milliseconds>{300ms, 400ms, 520ms, 720ms, 770ms}));
}

}  // namespace
