/*
 * Drives the simulated board through Line, which feeds hex frames into a Simulator on a clock the
 * test moves by hand and returns the board's output as hex. The parameterised status table checks
 * the first answer to single frames. The Board tests follow gestures, direct moves, stop, repeat
 * and side over simulated time. The Simulator tests cover framing, statistics and split output,
 * and the Differential test checks finger_pose and servo_angles against each other. Each test
 * makes its own Line, so the clock and the board start fresh.
 */
#include "sim/core/simulator.h"

#include <gtest/gtest.h>

#include <vector>

#include <string>

#include "sim/core/differential.h"
#include "sim/core/gestures.h"
#include "test_util.h"

namespace quenvaro::sim {
namespace {

using namespace std::chrono_literals;
using testing::hex;

// The line as the console sees it, on a clock the test moves by hand.
class Line {
 public:
  // t_ is declared before sim_, so it is already initialised when the simulator is constructed
  // with it.
  Line() : sim_(7, t_) {}

  // Sends a frame and returns what the board answers at once.
  std::string send(std::string_view frame) {
    sim_.receive(hex(frame), t_);
    return take();
  }
  // Lets `d` pass in 10 ms steps; returns everything sent meanwhile.
  std::string wait(std::chrono::milliseconds d) {
    std::string out;
    // The last step may be shorter: wait(25ms) moves the clock 10, 10, then 5 ms, calling advance
    // after each step, so timed events show up at 10 ms granularity.
    for (auto left = d; left > 0ms; left -= 10ms) {
      t_ += std::min(left, std::chrono::milliseconds(10));
      sim_.advance(t_);
      append(out, take());
    }
    return out;
  }
  Simulator& sim() { return sim_; }
  const HandModel& hand() const { return sim_.board().hand(); }

 private:
  // take_output is given the current time, and its bytes come back in the same spaced hex the
  // tables use.
  std::string take() { return hex_bytes(sim_.take_output(t_)); }
  // Joins pieces with a single space and skips empty ones, so a wait with no output stays "" and
  // several answers read as one line.
  static void append(std::string& out, const std::string& more) {
    if (more.empty()) return;
    if (!out.empty()) out += ' ';
    out += more;
  }

  Simulator::TimePoint t_{};
  Simulator sim_;
};

// Copies the SERVO_COUNT pose entries into an Angles so they can be compared with hand().angles()
// directly.
Angles as_angles(const Pose& pose) {
  Angles a{};
  for (std::size_t i = 0; i < SERVO_COUNT; ++i) a[i] = pose[i];
  return a;
}

struct StatusCase {
  const char* name;
  const char* frame;
  const char* response;
};

// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusCases : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusCases, AnswersOnce) {
  Line line;
  EXPECT_EQ(line.send(GetParam().frame), GetParam().response);
}

// In these tables the last byte of each frame is the XOR of the bytes after AA or BB, so F1 ^ 01 ^
// 02 = F2 and 0B ^ 01 = 0A. The answer's middle byte is 00 when accepted, 01 for the unknown ids
// 0B and 20, and 02 for a bad payload, checksum or repeat.
INSTANTIATE_TEST_SUITE_P(
    Board, StatusCases,
    ::testing::Values(
        StatusCase{"nop", "AA 00 00 00", "BB 00 00 00"},
        StatusCase{"gesture", "AA 0C 00 0C", "BB 0C 00 0C"},
        StatusCase{"direct_at_the_limit", "AA F0 08 B4 00 5A 5A 5A 5A 5A 5A 4C", "BB F0 00 F0"},
        StatusCase{"set_side_left", "AA F1 01 02 F2", "BB F1 00 F1"},
        StatusCase{"stop_at_rest", "AA FF 00 FF", "BB FF 00 FF"},
        StatusCase{"id_11_unknown", "AA 0B 00 0B", "BB 0B 01 0A"},
        StatusCase{"unknown_with_payload", "AA 20 01 05 24", "BB 20 01 21"},
        StatusCase{"direct_short", "AA F0 07 5A 5A 5A 5A 5A 5A 5A AD", "BB F0 02 F2"},
        StatusCase{"direct_angle_181", "AA F0 08 B5 5A 5A 5A 5A 5A 5A 5A 17", "BB F0 02 F2"},
        StatusCase{"gesture_with_payload", "AA 01 01 00 00", "BB 01 02 03"},
        StatusCase{"set_side_3", "AA F1 01 03 F3", "BB F1 02 F3"},
        StatusCase{"set_side_0", "AA F1 01 00 F0", "BB F1 02 F3"},
        StatusCase{"set_side_two_bytes", "AA F1 02 01 01 F3", "BB F1 02 F3"},
        StatusCase{"bad_checksum", "AA 01 00 02", "BB 01 02 03"},
        StatusCase{"repeat_before_any_gesture", "AA FE 00 FE", "BB FE 02 FC"},
        StatusCase{"noise_and_two_frames", "13 37 AA 00 00 00 AA 01 00 01",
                   "BB 00 00 00 BB 01 00 01"}),
    testing::CaseName());

TEST(Board, GestureReportsDoneOnceWhenThePoseIsReached) {
  Line line;
  ASSERT_EQ(line.send("AA 01 00 01"), "BB 01 00 01");
  // 90 -> 0 (and 180) at 300 degrees a second takes 300 ms.
  EXPECT_EQ(line.wait(250ms), "");
  // The fist needs 300 ms, so nothing is sent by 250 ms and the done answer arrives within the
  // next 100 ms, only once.
  EXPECT_EQ(line.wait(100ms), "BB 01 10 11");
  EXPECT_EQ(line.hand().angles(), as_angles(*gesture_pose(CMD.at("rock"))));
  EXPECT_EQ(line.wait(500ms), "");
}

TEST(Board, BusyWhileAGestureMovesAndTheGestureKeepsGoing) {
  Line line;
  line.send("AA 01 00 01");
  line.wait(50ms);
  // At 50 ms the rock is still moving, so another gesture and a repeat both get 03 and are
  // dropped, while the rock goes on to report done.
  EXPECT_EQ(line.send("AA 02 00 02"), "BB 02 03 01");
  EXPECT_EQ(line.send("AA FE 00 FE"), "BB FE 03 FD");
  EXPECT_EQ(line.wait(500ms), "BB 01 10 11");
  EXPECT_EQ(line.hand().angles(), as_angles(*gesture_pose(CMD.at("rock"))));
  EXPECT_EQ(line.send("AA 02 00 02"), "BB 02 00 02");
}

TEST(Board, DirectMoveReportsDone) {
  Line line;
  ASSERT_EQ(line.send("AA F0 08 5A 5A 82 46 5A 5A 5A 5A 3C"), "BB F0 00 F0");
  EXPECT_EQ(line.wait(500ms), "BB F0 10 E0");
  EXPECT_EQ(line.hand().angles(), (Angles{90, 90, 130, 70, 90, 90, 90, 90}));
}

TEST(Board, DirectTakesOverAGestureWhichThenNeverReports) {
  Line line;
  line.send("AA 01 00 01");
  line.wait(50ms);
  // The direct move replaces the moving rock: only F0 reports done, and the hand ends at the
  // direct pose rather than the fist.
  ASSERT_EQ(line.send("AA F0 08 5A 5A 5A 5A 5A 5A 5A 5A F8"), "BB F0 00 F0");
  EXPECT_EQ(line.wait(500ms), "BB F0 10 E0");
  EXPECT_EQ(line.hand().angles(), as_angles(Pose{90, 90, 90, 90, 90, 90, 90, 90}));
}

TEST(Board, StopFreezesTheHandAndCancelsDone) {
  Line line;
  line.send("AA 01 00 01");
  line.wait(100ms);
  // Stop at 100 ms catches the hand part way, and neither the pose nor a done answer changes
  // afterwards.
  ASSERT_EQ(line.send("AA FF 00 FF"), "BB FF 00 FF");
  const Angles frozen = line.hand().angles();
  EXPECT_GT(frozen[0], 0.0);  // on its way from 90 to the fist's 0
  EXPECT_LT(frozen[0], 90.0);
  EXPECT_EQ(line.wait(500ms), "");
  EXPECT_EQ(line.hand().angles(), frozen);
  EXPECT_EQ(line.send("AA 03 00 03"), "BB 03 00 03");  // no longer busy
}

TEST(Board, RepeatRunsTheLastGestureAgain) {
  Line line;
  line.send("AA 01 00 01");
  line.wait(500ms);
  line.send("AA 03 00 03");
  line.wait(1000ms);
  line.send("AA F0 08 5A 5A 5A 5A 5A 5A 5A 5A F8");
  line.wait(1000ms);
  // Repeat runs gesture 03 (paper), the last gesture, even though a direct move came after it.
  ASSERT_EQ(line.send("AA FE 00 FE"), "BB FE 00 FE");
  EXPECT_EQ(line.wait(1000ms), "BB FE 10 EE");
  EXPECT_EQ(line.hand().angles(), as_angles(*gesture_pose(CMD.at("paper"))));
}

TEST(Board, SetSideMirrorsOnlyForAValidSide) {
  Line line;
  EXPECT_EQ(line.sim().board().side(), Side::Right);
  line.send("AA F1 01 02 F2");
  EXPECT_EQ(line.sim().board().side(), Side::Left);
  // Side 03 is rejected and leaves the side as it was, and no side change starts a movement.
  line.send("AA F1 01 03 F3");
  EXPECT_EQ(line.sim().board().side(), Side::Left);
  line.send("AA F1 01 01 F1");
  EXPECT_EQ(line.sim().board().side(), Side::Right);
  EXPECT_FALSE(line.hand().moving());
}

TEST(Simulator, FrameInPiecesIsAnsweredWhenComplete) {
  Line line;
  // The leading 55 is dropped as noise; nothing is answered until the third piece completes the
  // frame.
  EXPECT_EQ(line.send("55 AA F1"), "");
  EXPECT_EQ(line.send("01"), "");
  EXPECT_EQ(line.send("02 F2"), "BB F1 00 F1");
}

TEST(Simulator, StalledFrameIsGivenUpAndTheFrameBehindItAnswered) {
  Line line;
  // The stray "AA F0 20" claims 32 payload bytes, the rock among them.
  EXPECT_EQ(line.send("AA F0 20 AA 01 00 01"), "");
  // Only after PARTIAL_TIMEOUT is the stalled frame counted as bad, and the bytes it swallowed are
  // read again, so the rock is answered and received once.
  EXPECT_EQ(line.wait(Simulator::PARTIAL_TIMEOUT + 20ms), "BB 01 00 01");
  EXPECT_EQ(line.sim().stats().bad_frames, 1u);
  EXPECT_EQ(line.sim().stats().frames_received, 1u);
}

TEST(Simulator, CountsFramesAndResponses) {
  Line line;
  // The second frame has a bad checksum; the first and third count as received, and four answers
  // are sent.
  line.send("AA 01 00 01 AA 01 00 02 AA 0B 00 0B");
  line.wait(500ms);
  const SimStats& s = line.sim().stats();
  EXPECT_EQ(s.frames_received, 2u);
  EXPECT_EQ(s.bad_frames, 1u);
  EXPECT_EQ(s.responses_sent, 4u);  // three answers and one 完成
}

TEST(Simulator, SplitResponseArrivesInTwoPiecesAfterTheGap) {
  Line line;
  FaultSettings f;
  f.split = 1;
  f.split_gap = 40ms;
  line.sim().set_faults(f);
  // With split set, the first piece comes at once and the rest after split_gap: nothing at 30 ms,
  // the remainder by 50 ms, and the two joined give the whole answer.
  const std::string first = line.send("AA 00 00 00");
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, "BB 00 00 00");
  EXPECT_EQ(line.wait(30ms), "");
  EXPECT_EQ(first + " " + line.wait(20ms), "BB 00 00 00");
}

// The console's bend and swing control and the board agree on the finger.
TEST(Differential, ServoPairsAndFingerPosesAreTheSame) {
  struct Case {
    int joint1, joint2;
    double curl, swing;
  };
  // Each row fits curl = (joint2 − joint1) / 2 and swing = (joint1 + joint2) / 2 − 90, for example
  // 130/70 gives −30 and 10. The rows are whole numbers because EXPECT_EQ compares the doubles
  // exactly and the round trip casts them to int.
  const std::vector<Case> cases = {
      {90, 90, 0, 0},      // the console's start: straight and centred
      {0, 180, 90, 0},     // fully curled
      {180, 180, 0, 90},   // both the same way: all swing
      {130, 70, -30, 10},  // the console's flex 30 (straighten), swing 100
      {20, 160, 70, 0},    // its flex -70 (bend), swing 90
  };
  for (const Case& c : cases) {
    const FingerPose pose = finger_pose(c.joint1, c.joint2);
    EXPECT_EQ(pose.curl, c.curl) << c.joint1 << "/" << c.joint2;
    EXPECT_EQ(pose.swing, c.swing) << c.joint1 << "/" << c.joint2;
    const auto servos = servo_angles(static_cast<int>(c.curl), static_cast<int>(c.swing));
    EXPECT_EQ(servos[0], c.joint1);
    EXPECT_EQ(servos[1], c.joint2);
  }
}

}  // namespace
}  // namespace quenvaro::sim
