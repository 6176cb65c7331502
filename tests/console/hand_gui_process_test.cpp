// hand_gui's command line, run as the operator would, with no display: the
// answers must come before any window is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

TEST(HandGuiCommandLine, AnswersWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // found in stdout
    std::string err;  // found in stderr
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "man hand_gui", ""},
      {{"-h"}, 0, "Usage: hand_gui", ""},
      {{"--version"}, 0, "hand_gui " QUENVARO_VERSION "\n", ""},
      // Qt's own options are not taken for unknown ones.
      {{"-platform", "offscreen", "--reverse", "--version"}, 0, QUENVARO_VERSION, ""},
      {{"--bogus"}, 2, "", "--bogus"},
      {{"stray"}, 2, "", "stray"},
  };
  for (const Case& c : cases) {
    const auto done = quenvaro::testing::run_program(HAND_GUI_PATH, c.args);
    EXPECT_EQ(done.exit_code, c.exit_code) << c.args[0] << ": " << done.err;
    EXPECT_NE(done.out.find(c.out), std::string::npos) << c.args[0] << ": " << done.out;
    EXPECT_NE(done.err.find(c.err), std::string::npos) << c.args[0] << ": " << done.err;
  }
}

}  // namespace
