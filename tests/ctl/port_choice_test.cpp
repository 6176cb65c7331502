// Which port hand_ctl opens: what -p names, or the one present.
#include "ctl/port_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quenvaro::ctl::choose_port;
using quenvaro::ctl::NoPortChoice;

// A ports directory with one live board of this process, hand-sim-<pid>.
class PortChoice : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_symlink(pty_.slave_path(), dir_.path() / board_); }

  // What choose_port refuses `name` with; empty when it chose a port.
  std::string refusal(const std::string& name) {
    try {
      choose_port(name, {}, dir_.path());
    } catch (const NoPortChoice& e) {
      return e.what();
    }
    return {};
  }

  quenvaro::testing::PtyPair pty_;
  quenvaro::testing::TempDir dir_;
  std::string board_ = "hand-sim-" + std::to_string(::getpid());
};

TEST_F(PortChoice, WhatPNames) {
  EXPECT_EQ(choose_port("/dev/ttyUSB0", {}, dir_.path()), "/dev/ttyUSB0");
  EXPECT_EQ(choose_port("./board", {}, dir_.path()), "./board");
  EXPECT_EQ(choose_port(board_, {}, dir_.path()), (dir_.path() / board_).string());
  EXPECT_EQ(choose_port("ttyACM1", {}, dir_.path()), "/dev/ttyACM1");
  // Asked for, the port is used even when others are present.
  EXPECT_EQ(choose_port("ttyACM1", {"/dev/ttyUSB0", "/dev/ttyUSB1"}, dir_.path()), "/dev/ttyACM1");
}

// A typo, a publisher gone without removing its link, the name without its
// pid: said so, with the boards that are published.
TEST_F(PortChoice, ABoardThatIsNotThereIsNamedWithThoseThatAre) {
  const std::string dead = "robot-" + std::to_string(quenvaro::testing::dead_pid());
  fs::create_symlink(pty_.slave_path(), dir_.path() / dead);
  for (const std::string& name : {std::string("robot-19746"), dead, std::string("hand-sim")}) {
    EXPECT_EQ(refusal(name), "no published board named " + name +
                                 " (is its bridge or simulator running?); published:\n  " + board_)
        << name;
  }
  fs::remove(dir_.path() / board_);
  EXPECT_EQ(refusal("robot-19746"),
            "no published board named robot-19746 (is its bridge or simulator running?); "
            "none is published");
  // A device's name stays a device's, there or not.
  EXPECT_EQ(choose_port("ttyUSB9", {}, dir_.path()), "/dev/ttyUSB9");
}

TEST_F(PortChoice, WithoutPOnlyTheOnePortPresent) {
  EXPECT_EQ(choose_port("", {"/dev/ttyUSB0"}, dir_.path()), "/dev/ttyUSB0");
  EXPECT_THROW(choose_port("", {}, dir_.path()), NoPortChoice);
  try {
    choose_port("", {"/dev/ttyUSB0", "/dev/ttyACM0"}, dir_.path());
    ADD_FAILURE() << "chose one of two";
  } catch (const NoPortChoice& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("/dev/ttyUSB0"), std::string::npos) << text;
    EXPECT_NE(text.find("/dev/ttyACM0"), std::string::npos) << text;
  }
}

}  // namespace
