// What hand_gui and hand_sim do with their command line before CLI11 and Qt
// see it: Qt's own options, with their values, are left to QApplication, and
// what is left is parsed in the order given.
#include "cli/parse_and_refuse.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/qt_arguments.h"

namespace {

using quenvaro::cli::without_qt_options;

std::vector<std::string> own_of(std::vector<const char*> args) {
  args.insert(args.begin(), "hand_sim");
  return without_qt_options(static_cast<int>(args.size()), args.data());
}

TEST(QtArguments, QtsOptionsAndTheirValuesAreSetApart) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> own;
  };
  const std::vector<Case> cases = {
      {{"--seed", "3", "-platform", "offscreen"}, {"--seed", "3"}},
      {{"--platform", "offscreen", "--headless"}, {"--headless"}},  // one dash or two
      {{"-style=fusion", "--reverse", "--drop=0.5"}, {"--drop=0.5"}},
      {{"--record", "-stylesheet.txt"}, {"--record", "-stylesheet.txt"}},  // not Qt's name
      {{"-platform"}, {}},  // its value missing: nothing of it is the program's
      {{"--", "-v"}, {"--", "-v"}},
  };
  for (const Case& c : cases) EXPECT_EQ(own_of(c.args), c.own);
}

TEST(CommandLine, ParsesInTheOrderGivenAndRefusalsNameTheOption) {
  CLI::App app;
  std::vector<std::string> files;
  int seed = 0;
  app.add_option("--seed", seed);
  app.add_option("files", files);
  quenvaro::cli::parse(app, {"a", "--seed", "7", "b"});
  EXPECT_EQ(seed, 7);
  EXPECT_EQ(files, (std::vector<std::string>{"a", "b"}));

  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--nope"}, {"--seed"}, {"--seed", "seven"}}) {
    CLI::App fresh;
    fresh.add_option("--seed", seed);
    try {
      quenvaro::cli::parse(fresh, wrong);
      ADD_FAILURE() << "accepted " << wrong.back();
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(wrong.front()), std::string::npos) << e.what();
    }
  }
}

TEST(CommandLine, ARefusalSaysWhereHelpIsAndIsExitTwo) {
  ::testing::internal::CaptureStderr();
  const int code = quenvaro::cli::refuse("hand_sim", "--seed: not a number");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "hand_sim: --seed: not a number (see hand_sim --help)\n");
  EXPECT_EQ(code, quenvaro::cli::EXIT_USAGE);
}

}  // namespace
