/*
 * Checks the fault panel's tick boxes against the settings it reports. It starts with split given
 * a chance of 0.3, then checks three things: ticking drop sets its chance to 1.0, unticking split
 * sets it to 0, and ticking split again brings back 0.3 rather than 1.0.
 */
#include "sim/window/fault_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include <QApplication>
#include <QCheckBox>

namespace quenvaro::sim {
namespace {

// Returns null when no box has that object name, which the ASSERT_NE below catches before any box
// is used.
QCheckBox* box(FaultPanel& panel, int i) {
  return panel.findChild<QCheckBox*>(QStringLiteral("fault%1").arg(i));
}

// Boxes in the panel's order: noise, split, corrupt, drop, delay.
TEST(FaultPanel, TickingATogglesItsFaultAndKeepsAGivenChance) {
  int argc = 1;
  std::string name = "fault_panel_test";
  std::array<char*, 2> argv{name.data(), nullptr};
  // Set before QApplication is built, so the test needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv.data());

  FaultSettings given;
  given.split = 0.3;
  FaultPanel panel(given);
  int changes = 0;
  QObject::connect(&panel, &FaultPanel::changed, [&changes] { ++changes; });
  ASSERT_NE(box(panel, 3), nullptr);
  EXPECT_FALSE(box(panel, 3)->isChecked());
  EXPECT_TRUE(box(panel, 1)->isChecked());

  box(panel, 3)->setChecked(true);
  EXPECT_EQ(panel.settings().drop, 1.0);
  EXPECT_EQ(panel.settings().split, 0.3);
  box(panel, 1)->setChecked(false);
  EXPECT_EQ(panel.settings().split, 0.0);
  box(panel, 1)->setChecked(true);
  EXPECT_EQ(panel.settings().split, 0.3);
  // One changed signal per toggle: drop on, split off, split on.
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace quenvaro::sim
