// hand_gui's command line, run as the operator would, with no display: the
// answers must come before any window is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/command_line_cases.h"

namespace {

TEST(HandGuiCommandLine, AnswersWithoutADisplay) {
  quenvaro::testing::expect_answers(
      quenvaro::testing::hand_gui_path(),
      {
          {{"--help"}, 0, "man hand_gui", ""},
          {{"-h"}, 0, "Usage: hand_gui", ""},
          {{"--version"}, 0, "hand_gui " QUENVARO_VERSION "\n", ""},
          // Qt's own options are not taken for unknown ones.
          {{"-platform", "offscreen", "--reverse", "--version"}, 0, QUENVARO_VERSION, ""},
          {{"--bogus"}, 2, "", "--bogus"},
          {{"stray"}, 2, "", "stray"},
      });
}

}  // namespace
