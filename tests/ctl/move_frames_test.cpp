// A timed move's frames on a virtual clock: the link takes a frame every
// `pace` (the worker's 10 ms, or slower when answers come late), and the
// move must keep its time whatever the pace.
#include "ctl/move_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "link/serial_worker.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::SerialWorker;
using quenvaro::ctl::MoveFrames;
using quenvaro::ctl::MoveStep;
using quenvaro::session::JointAngles;
using quenvaro::session::move_angles;
using quenvaro::session::MoveProfile;
using std::chrono::milliseconds;

const MoveFrames::Time START = MoveFrames::Time{} + 1h;

// Every frame, the next asked for `pace` after the one before.
std::vector<MoveFrames::Frame> frames_of(const MoveStep& move, milliseconds pace,
                                         MoveFrames::Time earliest = START) {
  MoveFrames frames(move, START);
  std::vector<MoveFrames::Frame> out;
  while (const auto frame = frames.next(earliest)) {
    out.push_back(*frame);
    earliest = frame->at + pace;
  }
  return out;
}

constexpr JointAngles FROM{90, 90, 90, 90, 90, 90, 90, 90};
constexpr JointAngles BENT{0, 180, 90, 90, 90, 90, 90, 90};

struct MoveCase {
  const char* name;
  JointAngles to;
  milliseconds duration;
  MoveProfile profile;
  milliseconds pace;
  std::optional<std::size_t> frames;  // how many the move sends, where it is plain
};

class MoveFramesTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveFramesTest, EachFrameHasTheAnglesOfItsTimeAndTheTargetComesOnTime) {
  const MoveCase& c = GetParam();
  const MoveStep move{FROM, c.to, c.duration, c.profile, {}};
  const auto frames = frames_of(move, c.pace);
  ASSERT_FALSE(frames.empty());
  if (c.frames) {
    EXPECT_EQ(frames.size(), *c.frames);
  }
  // The target's exact angles last, at the move's end.
  EXPECT_TRUE(frames.back().last);
  EXPECT_EQ(frames.back().angles, c.to);
  EXPECT_EQ(frames.back().at, START + c.duration);
  JointAngles before = FROM;
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    const auto& f = frames[i];
    EXPECT_FALSE(f.last);
    EXPECT_EQ(f.angles, move_angles(FROM, c.to, f.at - START, c.duration, c.profile)) << i;
    EXPECT_NE(f.angles, before) << "a frame that changes nothing, at " << i;
    EXPECT_NE(f.angles, c.to) << "the target before its time, at " << i;
    // Room left for the target's frame at the end, at the link's pace.
    EXPECT_LE(f.at + std::max<milliseconds>(c.pace, SerialWorker::FRAME_PAUSE), START + c.duration)
        << i;
    if (i > 0) {
      EXPECT_GE(f.at - frames[i - 1].at, c.pace) << i;
    }
    for (std::size_t servo = 0; servo < FROM.size(); ++servo) {
      if (c.to[servo] == FROM[servo]) {
        EXPECT_EQ(f.angles[servo], FROM[servo]) << i;
      }
    }
    before = f.angles;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveFramesTest,
    ::testing::Values(
        // A degree per 10 ms slot: a frame in every slot after the start
        // (where the board already is), then the target.
        MoveCase{"LinearEverySlot", BENT, 900ms, MoveProfile::Linear, 10ms, 90},
        MoveCase{"SmoothSkipsTheSlotsThatChangeNothing", BENT, 900ms, MoveProfile::Smooth, 10ms,
                 std::nullopt},
        // A link four times slower: a quarter of the frames, the same end.
        MoveCase{"SlowLinkFewerFramesSameTime", BENT, 900ms, MoveProfile::Linear, 40ms, 23},
        MoveCase{"OnlyOneServoMoves",
                 {90, 90, 90, 90, 90, 90, 110, 90},
                 200ms,
                 MoveProfile::Linear,
                 10ms,
                 20},
        MoveCase{"ShorterThanTwoPacesIsTheTargetAlone", BENT, 15ms, MoveProfile::Smooth, 10ms, 1},
        MoveCase{"NoDurationIsTheTargetAtOnce", BENT, 0ms, MoveProfile::Smooth, 10ms, 1},
        MoveCase{"NothingChangesIsTheTargetAtTheEnd", FROM, 500ms, MoveProfile::Smooth, 10ms, 1}),
    [](const ::testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });

TEST(MoveFrames, AMoveAskedForAfterItsEndSendsTheTargetAtOnce) {
  const MoveStep move{FROM, {0, 0, 0, 0, 0, 0, 0, 0}, 300ms, MoveProfile::Smooth, {}};
  const auto late = START + 450ms;
  const auto frames = frames_of(move, 10ms, late);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].at, late);
  EXPECT_EQ(frames[0].angles, move.to);
}

}  // namespace
