// hand_ctl bridge between a worker, opening the published pty as the
// console does, and the simulated board served by a real ser2net with
// RFC 2217: every frame kind byte for byte, ser2net killed (the worker's
// link lost at once) and back (published afresh under the same name), the
// signals, and a far side that is not there.
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGTERM is POSIX

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ctl/port_listing.h"
#include "link/open_port.h"
#include "link/served_board.h"
#include "ports/board_check.h"
#include "ports/port_list.h"
#include "ports/ports_dir.h"
#include "support/bridge_output.h"
#include "support/built_programs.h"
#include "support/child_process.h"
#include "support/ctl_process.h"
#include "support/eventually.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::count_of;
using testing::CtlProcess;
using testing::TempDir;

// A nop through `worker` and its answer; false when none comes in 5 s.
bool answers_nop(SerialWorker& worker) {
  worker.send(CMD.at("nop"));
  const auto deadline = Clock::now() + 5s;
  while (Clock::now() < deadline) {
    const std::optional<LinkEvent> e = testing::next_event(worker, 100ms);
    if (e && e->kind == LinkEvent::Kind::RX) return true;
  }
  return false;
}

class BridgeToServedBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The worker applies the console's checks against this user's ports
    // directory: make it the bridge's. Before the worker's thread exists.
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    bridge_.emplace(testing::hand_ctl_path(), dir_.path(),
                    std::vector<std::string>{"bridge", url_, "--name", "robot"});
    path_ = published(1);
    ASSERT_FALSE(path_.empty()) << "the bridge published nothing: " << bridge_->err();
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe): no worker left
  }

  std::string published(std::size_t nth) { return testing::published_path(*bridge_, nth); }

  testing::ServedBoard board_;
  TempDir dir_;
  std::string url_ = board_.ser2net().rfc2217_url();
  std::optional<CtlProcess> bridge_;
  std::string path_;
};

TEST_F(BridgeToServedBoard, TheConsoleListsItAndEveryFrameKindArrivesByteForByte) {
  EXPECT_EQ(ports::list_boards(ports::ports_dir()), std::vector<std::string>{path_});
  EXPECT_EQ(std::filesystem::path(path_).parent_path(), ports::ports_dir());
  EXPECT_TRUE(std::filesystem::path(path_).filename().string().starts_with("robot-"));
  EXPECT_EQ(bridge_->out(), "bridge: " + url_ + " published as " + path_ + "\n");
  // hand_ctl list and the console's port box name it a bridge, with its URL.
  const std::string listing = ctl::port_listing(ports::list_port_infos(), ctl::Format::Text);
  EXPECT_EQ(count_of(listing, path_ + "\t网络桥接（" + url_ + "） → /dev/pts/"), 1U) << listing;

  SerialWorker worker;
  worker.connect(open_port(path_, {}));
  const std::vector<Command> commands = testing::every_frame_kind();
  std::vector<std::string> frames;
  for (const Command& c : commands) {
    frames.push_back(hex_bytes(build_frame(c.id, c.payload)));
    worker.send(c.id, c.payload);
  }
  const testing::Traffic traffic =
      testing::collect_until_settled(worker, board_, frames.size(), Clock::now() + 30s);
  worker.disconnect();
  EXPECT_EQ(traffic.other, std::vector<std::string>{});
  EXPECT_EQ(traffic.tx, frames);
  EXPECT_EQ(board_.received(), frames);
  const std::vector<std::string> sent = board_.sent();
  EXPECT_EQ(traffic.rx, sent);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "BB FF 00 FF"), sent.end());  // stop's answer
}

TEST_F(BridgeToServedBoard, ADropHangsUpTheConsoleAndTheFarSideBackIsPublishedAgain) {
  {
    SerialWorker worker;
    worker.connect(open_port(path_, {}));
    ASSERT_TRUE(answers_nop(worker));
    board_.ser2net().kill();
    // The bridge closed the pty: a hang-up on the console's side.
    const std::optional<LinkEvent> lost = testing::next_event(worker, 1s);
    ASSERT_TRUE(lost.has_value()) << "no event within 1 s";
    EXPECT_EQ(lost->kind, LinkEvent::Kind::Lost);
    EXPECT_EQ(ports::list_boards(ports::ports_dir()), std::vector<std::string>{});
    worker.disconnect();
  }
  board_.restart_ser2net();
  EXPECT_EQ(published(2), path_);
  EXPECT_EQ(count_of(bridge_->out(), "bridge: " + url_ + " lost ("), 1U) << bridge_->out();
  SerialWorker worker;
  worker.connect(open_port(path_, {}));
  EXPECT_TRUE(answers_nop(worker));
  worker.disconnect();
}

// A console killed while it held the port exclusively: the bridge clears the
// flag, or every later open but root's would find the port busy.
TEST_F(BridgeToServedBoard, AClientKilledHoldingThePortLeavesItFreeForOthers) {
  if (const std::optional<std::string> why = testing::why_not_as_nobody()) GTEST_SKIP() << *why;
  const std::string device = std::filesystem::read_symlink(path_).string();
  testing::ExclusiveHolder(device).kill();
  std::string refused;
  EXPECT_TRUE(testing::eventually(
      [&] {
        refused = testing::open_as_nobody(device);
        return refused.empty();
      },
      5s))
      << refused;
}

TEST_F(BridgeToServedBoard, ASignalUnpublishesAndEndsIt) {
  bridge_->signal(SIGTERM);
  EXPECT_EQ(bridge_->wait(), 128 + SIGTERM);
  EXPECT_FALSE(std::filesystem::is_symlink(path_));
}

// Nothing listens on the far side: --once gives up with the reason, else it
// says so once and keeps trying until a signal.
TEST(BridgeWithoutFarSide, OnceIsExitThreeElseItWaits) {
  const TempDir dir;
  const std::string url = "rfc2217://127.0.0.1:" + std::to_string(testing::free_tcp_port());
  {
    CtlProcess once(testing::hand_ctl_path(), dir.path(), {"bridge", url, "--once"});
    EXPECT_EQ(once.wait(), 3);
    EXPECT_EQ(count_of(once.err(), "hand_ctl: 连接失败: " + url), 1U) << once.err();
  }
  CtlProcess waits(testing::hand_ctl_path(), dir.path(), {"bridge", url});
  std::this_thread::sleep_for(2500ms);  // two retries at least
  waits.signal(SIGINT);
  EXPECT_EQ(waits.wait(), 128 + SIGINT);
  EXPECT_EQ(count_of(waits.err(), "retrying every second"), 1U) << waits.err();
  EXPECT_EQ(waits.out(), "");
}

}  // namespace
}  // namespace quenvaro
