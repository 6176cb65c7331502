// --speed in the terms of the dry run's schedule: sleeps and moves scaled,
// waits not, frames never closer than the link's pace; and its range.
#include "ctl/speed.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "ctl/options.h"
#include "ctl/schedule.h"

namespace {

using namespace std::chrono_literals;
using namespace quenvaro::ctl;
using std::chrono::milliseconds;

constexpr quenvaro::session::JointAngles CENTRE{90, 90, 90, 90, 90, 90, 90, 90};
constexpr quenvaro::session::JointAngles BENT{0, 180, 90, 90, 90, 90, 90, 90};

Plan plan(milliseconds sleep, milliseconds move) {
  const std::uint8_t nop = quenvaro::CMD.at("nop");
  return Plan{{SendStep{nop, {}, {}}, SleepStep{sleep}, SendStep{nop, {}, {}},
               MoveStep{CENTRE, BENT, move, quenvaro::session::MoveProfile::Linear, {}},
               WaitStep{Want::Answered, 300ms}, SendStep{nop, {}, {}}},
              {}};
}

// The time of each frame, and the end of the move (its last frame).
std::vector<milliseconds> times(const std::vector<Planned>& planned) {
  std::vector<milliseconds> at;
  for (const Planned& p : planned) {
    if (p.frame && p.note != "move") at.push_back(p.at);
  }
  return at;
}

TEST(Speed, ScalesSleepsAndMovesButNotWaits) {
  struct Case {
    double speed;
    std::vector<milliseconds> frames;  // nop, nop, the move's end, nop
  };
  for (const Case& c : std::vector<Case>{
           {1.0, {0ms, 400ms, 1400ms, 1410ms}},
           {2.0, {0ms, 200ms, 700ms, 710ms}},
           {0.5, {0ms, 800ms, 2800ms, 2810ms}},
       }) {
    const auto planned = schedule(at_speed(plan(400ms, 1000ms), c.speed), 5s);
    EXPECT_EQ(times(planned), c.frames) << c.speed;
    const auto wait =
        std::find_if(planned.begin(), planned.end(), [](const Planned& p) { return !p.frame; });
    ASSERT_NE(wait, planned.end());
    EXPECT_EQ(wait->note, "wait ok, up to 0.3 s") << c.speed;
  }
}

TEST(Speed, FramesStayAPaceApartAtAnySpeed) {
  // 12 ms sleeps at 4x are 3 ms: the link's 10 ms pause is the floor.
  const auto planned = schedule(at_speed(plan(12ms, 20ms), 4.0), 5s);
  const auto at = times(planned);
  ASSERT_EQ(at.size(), 4u);
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 10ms) << i;
  EXPECT_EQ(at[1], 10ms);
}

TEST(Speed, OutsideItsRangeIsAUsageError) {
  for (const char* bad : {"0.05", "4.5", "0", "-1", "fast"}) {
    EXPECT_THROW(parse_command_line({"--speed", bad, "nop"}), std::invalid_argument) << bad;
  }
  for (const char* good : {"0.1", "4", "1.5"}) {
    EXPECT_NO_THROW(parse_command_line({"--speed", good, "nop"})) << good;
  }
}

}  // namespace
