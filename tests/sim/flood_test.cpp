// A second of 0xAA at full speed into the running hand_sim, then a nop: the
// board skips the flood as noise, answers the nop, and its record stays a
// few lines long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "protocol/protocol.h"
#include "support/built_programs.h"
#include "support/line_flood.h"
#include "support/sim_process.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;

TEST(HandSimFlood, FloodIsSkippedAndTheNextCommandAnswered) {
  testing::TempDir runtime;
  const auto record = runtime.path() / "received.txt";
  testing::SimProcess sim(testing::hand_sim_path(), runtime.path(), {"--record", record.string()});
  const std::string port = sim.first_line();
  ASSERT_FALSE(port.empty());
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);

  const std::size_t flooded = testing::flood(fd, FRAME_HEADER, 1s);
  const Bytes nop = build_frame(CMD.at("nop"));
  ASSERT_EQ(::write(fd, nop.data(), nop.size()), static_cast<ssize_t>(nop.size()));

  // The flood's last byte and the nop's header read as one bad frame, which
  // is answered first; then the nop.
  const std::string nop_answer = "BB 00 00 00";
  std::string answers;
  while (answers.find(nop_answer) == std::string::npos) {
    const Bytes got = testing::read_for(fd, 4, 20s);
    ASSERT_EQ(got.size(), 4u) << "no answer to the nop after " << flooded << " bytes of flood; got "
                              << answers;
    answers += hex_bytes(got) + " ";
  }
  ::close(fd);
  EXPECT_EQ(sim.stop(SIGTERM), 0);

  const std::vector<std::string> lines = testing::read_lines(record);
  ASSERT_FALSE(lines.empty());
  // A count, the bad frame (and, had the board waited between the flood and
  // the nop, the flood's unfinished tail given up), the nop.
  EXPECT_LE(lines.size(), 5u);
  EXPECT_EQ(lines.front().rfind("skipped ", 0), 0u) << lines.front();
  EXPECT_EQ(lines.back(), hex_bytes(nop));
}

}  // namespace
}  // namespace quenvaro
