// What the recorder writes for the console's frames: each action by its
// words with the pauses between as sleeps, a drag as keyframe moves split by
// a pause, and nothing for the connect's nop or a frame the board refuses.
#include "ctl/record_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quenvaro::Bytes;
using quenvaro::CMD;
using quenvaro::ctl::Recording;
using Lines = std::vector<std::string>;

// One frame as the console sent it: its time since recording began, its command id and its
// payload.
struct Sent {
  std::chrono::milliseconds at;
  std::uint8_t id;
  Bytes payload;
};

// Eight angles, all 90 except the one at index 2, matching the eight numbers of the expected
// angles and move lines.
Bytes angles(int servo2) { return {90, 90, static_cast<std::uint8_t>(servo2), 90, 90, 90, 90, 90}; }

// Servo 2 a degree up every 10 ms from 90, from `start` for `length_ms`.
std::vector<Sent> drag(int start, int length_ms) {
  std::vector<Sent> frames;
  // A frame every 10 ms including both ends, so drag(0, 400) gives 41 frames taking servo 2 from
  // 90 to 130. The recorder writes these as an angles line for the first frame and a single move
  // over 400 ms.
  for (int t = 0; t <= length_ms; t += 10) {
    frames.push_back({std::chrono::milliseconds(start + t), CMD.at("direct"), angles(90 + t / 10)});
  }
  return frames;
}

// Takes the left list by value and appends the right, so cases can join drags and single frames in
// order.
std::vector<Sent> operator+(std::vector<Sent> a, const std::vector<Sent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct LinesCase {
  const char* name;
  std::vector<Sent> sent;
  Lines lines;
};

class RecordedLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(RecordedLines, AreTheSequenceThatReplaysThem) {
  Lines written;
  // Lines reach the test through the callback, and finish is called after the last frame, so any
  // lines written by finish are also compared.
  Recording recording([&written](const std::string& line) { written.push_back(line); });
  for (const Sent& s : GetParam().sent) recording.frame(s.id, s.payload, s.at);
  recording.finish();
  EXPECT_EQ(written, GetParam().lines);
}

// Sleeps are differences between frame times: rock at 120 ms and set_side at 620 ms give sleep
// 500ms, and stop and repeat at the same 700 ms get none between them. The nop at 0 ms writes
// nothing, not even a sleep before rock. In the split drag the first drag ends at 200 ms and the
// second starts at 600 ms, hence sleep 400ms. Refused frames (side 3, an angle of 200, a short
// payload, an unknown id, rock with a payload) write nothing, and no sleep comes before pinch.
INSTANTIATE_TEST_SUITE_P(
    Recorder, RecordedLines,
    ::testing::Values(LinesCase{"ActionsWithTheirPauses",
                                {{0ms, CMD.at("nop"), {}},
                                 {120ms, CMD.at("rock"), {}},
                                 {620ms, CMD.at("set_side"), {2}},
                                 {700ms, CMD.at("stop"), {}},
                                 {700ms, CMD.at("repeat"), {}},
                                 {900ms, CMD.at("set_side"), {1}},
                                 {950ms, CMD.at("thumbs_up"), {}}},
                                {"rock", "sleep 500ms", "side left", "sleep 80ms", "stop", "repeat",
                                 "sleep 200ms", "side right", "sleep 50ms", "thumbs_up"}},
                      LinesCase{"ADirectFrameAfterAPauseIsAnglesAndAgainAfterTheNext",
                                {{0ms, CMD.at("open"), {}},
                                 {1000ms, CMD.at("direct"), angles(100)},
                                 {1300ms, CMD.at("direct"), angles(110)}},
                                {"open", "sleep 1000ms", "angles 90 90 100 90 90 90 90 90",
                                 "sleep 300ms", "angles 90 90 110 90 90 90 90 90"}},
                      LinesCase{"AStraightDragIsOneMove",
                                drag(0, 400),
                                {"angles 90 90 90 90 90 90 90 90",
                                 "move 90 90 130 90 90 90 90 90 over 400ms linear"}},
                      LinesCase{"APauseSplitsADrag",
                                drag(0, 200) + drag(600, 200),
                                {"angles 90 90 90 90 90 90 90 90",
                                 "move 90 90 110 90 90 90 90 90 over 200ms linear", "sleep 400ms",
                                 "angles 90 90 90 90 90 90 90 90",
                                 "move 90 90 110 90 90 90 90 90 over 200ms linear"}},
                      LinesCase{"AGestureEndsADrag",
                                drag(0, 100) + std::vector<Sent>{{250ms, CMD.at("close"), {}}},
                                {"angles 90 90 90 90 90 90 90 90",
                                 "move 90 90 100 90 90 90 90 90 over 100ms linear", "sleep 150ms",
                                 "close"}},
                      LinesCase{"FramesTheBoardRefusesAreLeftOut",
                                {{0ms, CMD.at("set_side"), {3}},
                                 {10ms, CMD.at("direct"), {90, 90, 200, 90, 90, 90, 90, 90}},
                                 {20ms, CMD.at("direct"), {90, 90}},
                                 {30ms, 0x0B, {}},
                                 {40ms, CMD.at("rock"), {1}},
                                 {50ms, CMD.at("pinch"), {}}},
                                {"pinch"}}),
    [](const ::testing::TestParamInfo<LinesCase>& p) { return std::string(p.param.name); });

// TZ is set to UTC so the local time in the header does not depend on the machine; the time given
// is 365 days of 86400 seconds after the epoch.
TEST(RecordHeader, NamesThePortTheVersionAndTheDate) {
  ::setenv("TZ", "UTC", 1);  // NOLINT(concurrency-mt-unsafe): no other thread here
  EXPECT_EQ(quenvaro::ctl::record_header("/dev/ttyUSB0", "1.4.0", std::time_t{86400} * 365),
            "# hand_ctl 1.4.0 recording of /dev/ttyUSB0, 1971-01-01 00:00:00");
}

}  // namespace
