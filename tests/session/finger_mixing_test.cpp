// The controls' arithmetic: a slider's position as an integer, a finger's
// bend and swing as its two servos' angles, and the `direct` payload.
#include "session/finger_mixing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "protocol/protocol.h"
#include "support/hex.h"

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
  EXPECT_EQ(direct_payload(angles), (Bytes{90, 90, 130, 70, 90, 90, 0, 180}));
}

// Only a whole `direct` frame carries angles.
TEST(DirectAngles, OfAWrittenFrame) {
  const JointAngles angles{90, 90, 130, 70, 90, 90, 0, 180};
  EXPECT_EQ(direct_angles(build_frame(CMD.at("direct"), direct_payload(angles))),
            std::optional(angles));
  for (const char* other : {"AA FF 00 FF", "AA F1 01 02 F2", "AA F0 08 5A 5A 82 46 5A 5A 5A 5A",
                            "AA 01 08 5A 5A 82 46 5A 5A 5A 5A 3C"}) {
    EXPECT_FALSE(direct_angles(testing::hex(other))) << other;
  }
}

}  // namespace
}  // namespace quenvaro::session
