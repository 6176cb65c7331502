// hand_ctl on sequence files a checker could choke on: each is refused with
// exit 2 and its reason, or checked at once, before any port is opened.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using quenvaro::testing::run_program;
using quenvaro::testing::TempDir;

std::string nested(int depth, int ends) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "loop 1\n";
  text += "nop\n";
  for (int i = 0; i < ends; ++i) text += "end\n";
  return text;
}

struct FileCase {
  std::string file;  // in the test's directory, or a path of the system's
  int exit_code;
  std::string says;  // on standard error
};

TEST(HandCtlSequenceFile, ReadErrorsAndDeepFilesEndWithTheirReason) {
  const TempDir dir;
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name) << text;
  };
  write("deep.seq", nested(60'000, 60'000));
  write("unclosed.seq", nested(60'000, 59'999));
  write("spin.seq", "loop 1000000\nloop 1000000\nend\nend\n");
  write("wave.seq", "rock\nwave\n");
  const std::string d = dir.path().string() + "/";
  const std::vector<FileCase> cases = {
      {d, 2, "hand_ctl: " + d + ":1: cannot be read (Is a directory)\n"},
      {"/proc/self/mem", 2, "hand_ctl: /proc/self/mem:1: cannot be read (Input/output error)\n"},
      {"/dev/zero", 2, "hand_ctl: /dev/zero:1: the line is longer than 65536 bytes\n"},
      {d + "deep.seq", 0, ""},
      {d + "unclosed.seq", 2, "hand_ctl: " + d + "unclosed.seq:1: loop without its end\n"},
      {d + "spin.seq", 2,
       "hand_ctl: " + d + "spin.seq:1: more than 1000000 steps (each loop pass counts one)\n"},
      {d + "wave.seq", 2, "hand_ctl: " + d + "wave.seq:2: unknown command 'wave'\n"},
  };
  for (const auto& c : cases) {
    const auto done = run_program(quenvaro::testing::hand_ctl_path(), {"run", c.file, "--dry-run"});
    EXPECT_EQ(done.exit_code, c.exit_code) << c.file << ": " << done.err;
    EXPECT_EQ(done.err, c.says) << c.file;
  }
}

}  // namespace
