// 10,000 commands of every kind to the simulated board served by ser2net
// with RFC 2217, once straight through the worker's network port and once
// through hand_ctl bridge (the worker opening its published pty as the
// console does): every command reaches the board, in order, and every
// response the board sent comes back as one event, in order.
// QUENVARO_SOAK_COMMANDS changes the count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "link/open_port.h"
#include "served_board.h"
#include "support/bridge_output.h"
#include "support/built_programs.h"
#include "support/ctl_process.h"
#include "support/soak_commands.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void soak(const std::string& port, const testing::ServedBoard& board) {
  SerialWorker worker;
  worker.connect(open_port(port, {}));
  testing::SoakCommands mix(testing::every_frame_arrives_pattern(), 17);
  const int commands = testing::soak_count(10000);
  std::vector<std::string> frames;
  for (int i = 0; i < commands; ++i) {
    Command c = mix.next();
    frames.push_back(hex_bytes(build_frame(c.id, c.payload)));
    worker.send(c.id, std::move(c.payload));
  }
  // One frame per 10 ms at most: 10,000 take 100 s, about 170 s on a busy
  // machine under a sanitizer; allowed 300 s.
  const testing::Traffic traffic = testing::collect_until_settled(
      worker, board, frames.size(), Clock::now() + commands * 30ms + 10s);
  worker.disconnect();
  EXPECT_EQ(traffic.other, std::vector<std::string>{});
  EXPECT_EQ(traffic.tx, frames);
  EXPECT_EQ(board.received(), frames);
  EXPECT_EQ(traffic.rx, board.sent());
}

TEST(Ser2netSoak, NothingLostOrReorderedThroughRfc2217) {
  testing::ServedBoard board;
  soak(board.ser2net().rfc2217_url(), board);
}

// The worker checks a published board against this user's ports directory:
// the bridge's, for as long as the test runs.
class RuntimeDir {
 public:
  explicit RuntimeDir(const std::filesystem::path& dir) {
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): no worker yet
  }
  ~RuntimeDir() { ::unsetenv("XDG_RUNTIME_DIR"); }  // NOLINT(concurrency-mt-unsafe): none left
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;
};

TEST(Ser2netSoak, NothingLostOrReorderedThroughTheBridge) {
  testing::ServedBoard board;
  const testing::TempDir dir;
  const RuntimeDir runtime(dir.path());
  const testing::CtlProcess bridge(testing::hand_ctl_path(), dir.path(),
                                   {"bridge", board.ser2net().rfc2217_url(), "--name", "robot"});
  const std::string published = testing::published_path(bridge, 1);
  ASSERT_FALSE(published.empty()) << "the bridge published nothing: " << bridge.err();
  soak(published, board);
  EXPECT_EQ(testing::count_of(bridge.out(), " lost ("), 0U) << bridge.out();
}

}  // namespace
}  // namespace quenvaro
