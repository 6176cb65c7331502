// Which port hand_ctl opens: what -p names, or the one present.
#include "ctl/port_choice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

using quenvaro::ctl::choose_port;
using quenvaro::ctl::NoPortChoice;

TEST(PortChoice, WhatPNames) {
  const quenvaro::testing::TempDir dir;
  std::filesystem::create_symlink("/dev/pts/7", dir.path() / "hand-sim-42");
  const auto published = (dir.path() / "hand-sim-42").string();
  EXPECT_EQ(choose_port("/dev/ttyUSB0", {}, dir.path()), "/dev/ttyUSB0");
  EXPECT_EQ(choose_port("./board", {}, dir.path()), "./board");
  EXPECT_EQ(choose_port("hand-sim-42", {}, dir.path()), published);
  EXPECT_EQ(choose_port("ttyACM1", {}, dir.path()), "/dev/ttyACM1");
  // Asked for, the port is used even when others are present.
  EXPECT_EQ(choose_port("ttyACM1", {"/dev/ttyUSB0", "/dev/ttyUSB1"}, dir.path()), "/dev/ttyACM1");
}

TEST(PortChoice, WithoutPOnlyTheOnePortPresent) {
  const quenvaro::testing::TempDir dir;
  EXPECT_EQ(choose_port("", {"/dev/ttyUSB0"}, dir.path()), "/dev/ttyUSB0");
  EXPECT_THROW(choose_port("", {}, dir.path()), NoPortChoice);
  try {
    choose_port("", {"/dev/ttyUSB0", "/dev/ttyACM0"}, dir.path());
    ADD_FAILURE() << "chose one of two";
  } catch (const NoPortChoice& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("/dev/ttyUSB0"), std::string::npos) << text;
    EXPECT_NE(text.find("/dev/ttyACM0"), std::string::npos) << text;
  }
}

}  // namespace
