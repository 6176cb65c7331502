// A finger's two joints from its base and flex and back, and the word for
// each way it bends: the console's sliders, the simulator's drawing and its
// readout all go through these.
#include "hand/hand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hand/bend_words.h"

namespace {

using namespace quenvaro::hand;

TEST(Hand, JointsFromBaseAndFlexAndBackAgain) {
  struct Case {
    int base, flex, joint1, joint2;
  };
  const std::vector<Case> cases = {
      {ANGLE_CENTRE, 0, 90, 90},     // straight, no swing
      {ANGLE_CENTRE, -70, 20, 160},  // bent toward the palm
      {120, 30, 150, 90},            // swung and stretched
      {60, -60, 0, 120},             // a joint at its end
  };
  for (const Case& c : cases) {
    const FingerJoints joints = finger_joints(c.base, c.flex);
    EXPECT_EQ(joints.joint1, c.joint1);
    EXPECT_EQ(joints.joint2, c.joint2);
    const FingerBase back = finger_base(joints.joint1, joints.joint2);
    EXPECT_DOUBLE_EQ(back.base, c.base);
    EXPECT_DOUBLE_EQ(back.flex, c.flex);
  }
  // A finger on its way stands between whole degrees.
  EXPECT_DOUBLE_EQ(finger_base(91, 90).base, 90.5);
  EXPECT_DOUBLE_EQ(finger_base(91, 90).flex, 0.5);
}

TEST(Hand, TheBendWordFollowsTheFlexsSign) {
  EXPECT_EQ(std::string(bend_word(-70)), BEND_WORD);
  EXPECT_EQ(std::string(bend_word(-1)), "弯曲");
  EXPECT_EQ(std::string(bend_word(0)), "伸直");
  EXPECT_EQ(std::string(bend_word(70)), STRAIGHTEN_WORD);
}

}  // namespace
