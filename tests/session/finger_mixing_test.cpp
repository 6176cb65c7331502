// The controls' arithmetic: a slider's position as an integer, a finger's
// bend and swing as its two servos' angles, and the `direct` payload.
#include "session/finger_mixing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "protocol/protocol.h"

namespace quenvaro::session {
namespace {

TEST(SliderValue, TruncatesTowardZeroWithinItsRange) {
  struct Case {
    const char* what;
    double position;
    int value;
  };
  const std::vector<Case> cases = {
      {"whole", 42.0, 42},
      {"positive fraction", 3.7, 3},
      {"negative toward zero", -3.7, -3},
      {"just above -1", -0.9, 0},
      {"below range", -200.0, -70},
      {"above range", 1e12, 70},
      {"not a number", std::nan(""), -70},
  };
  // Truncates toward zero and clamps to [-70, 70], so 3.7 gives 3, -0.9 gives 0 and 1e12 gives 70.
  // NaN gives the lower bound.
  for (const Case& c : cases) EXPECT_EQ(slider_value(c.position, -70, 70), c.value) << c.what;
}

TEST(MixFinger, TurnsBendAndSwingIntoTwoClampedAngles) {
  struct Case {
    const char* what;
    int base;
    int flex;
    int joint1;
    int joint2;
  };
  // joint1 is base plus flex and joint2 is base minus flex, each clamped to 0..180. For example,
  // 120 and 70 give 190 and 50, and 190 is clamped to 180.
  const std::vector<Case> cases = {
      {"at start", 90, 0, 90, 90},        {"bend 30 swing 100", 100, 30, 130, 70},
      {"clamped high", 120, 70, 180, 50}, {"clamped low", 60, -70, 0, 130},
      {"negative bend", 90, -3, 87, 93},
  };
  for (const Case& c : cases) {
    const auto angles = mix_finger(c.base, c.flex);
    EXPECT_EQ(angles.joint1, c.joint1) << c.what;
    EXPECT_EQ(angles.joint2, c.joint2) << c.what;
  }
}

TEST(DirectPayload, IsTheAnglesInServoOrder) {
  const JointAngles angles{90, 90, 130, 70, 90, 90, 0, 180};
  // The payload is the eight angles as bytes, in servo order.
  EXPECT_EQ(direct_payload(angles), (Bytes{90, 90, 130, 70, 90, 90, 0, 180}));
}

// What the console tracks of the commands written: only `direct` with a
// whole vector carries angles.
TEST(DirectAngles, OfAWrittenCommand) {
  const JointAngles angles{90, 90, 130, 70, 90, 90, 0, 180};
  const std::uint8_t direct = CMD.at("direct");
  // Only the direct id with an eight-byte payload yields angles. A seven-byte payload, another id,
  // or the same bytes under rock all yield none.
  EXPECT_EQ(direct_angles({direct, direct_payload(angles)}), std::optional(angles));
  const std::vector<Command> others{{CMD.at("stop"), {}},
                                    {CMD.at("set_side"), {2}},
                                    {direct, {90, 90, 130, 70, 90, 90, 90}},
                                    {CMD.at("rock"), direct_payload(angles)}};
  for (const Command& other : others) EXPECT_FALSE(direct_angles(other)) << int(other.id);
}

}  // namespace
}  // namespace quenvaro::session
