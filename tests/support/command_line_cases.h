// A table of command lines and what a program must answer to each, run with
// no display (see run_program.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace quenvaro::testing {

struct CommandLineCase {
  std::vector<std::string> args;
  int exit_code;
  std::string out;  // found in stdout
  std::string err;  // found in stderr
};

inline void expect_answers(const std::string& binary, const std::vector<CommandLineCase>& cases) {
  for (const CommandLineCase& c : cases) {
    const auto done = run_program(binary, c.args);
    EXPECT_EQ(done.exit_code, c.exit_code) << c.args[0] << ": " << done.err;
    EXPECT_NE(done.out.find(c.out), std::string::npos) << c.args[0] << ": " << done.out;
    EXPECT_NE(done.err.find(c.err), std::string::npos) << c.args[0] << ": " << done.err;
  }
}

}  // namespace quenvaro::testing
