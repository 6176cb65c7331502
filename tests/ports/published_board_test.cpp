// What the console lists and opens among published ports: only a simulated
// board of this user, and every other terminal stays untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "link/posix_serial_port.h"
#include "ports/port_list.h"
#include "session/open_hand_port.h"
#include "support/child_process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/terminal.h"

namespace quenvaro::ports {
namespace {

namespace fs = std::filesystem;

using testing::Terminal;

// The console's own ports directory, inside a private runtime directory.
class PublishedBoard : public ::testing::Test {
 protected:
  PublishedBoard() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_runtime_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    fs::create_directory(dir_);
    ::chmod(dir_.c_str(), 0700);
  }
  ~PublishedBoard() override {
    // NOLINTBEGIN(concurrency-mt-unsafe)
    old_runtime_ ? ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1)
                 : ::unsetenv("XDG_RUNTIME_DIR");
    // NOLINTEND(concurrency-mt-unsafe)
  }

  std::string publish(const std::string& name, const std::string& target) {
    const fs::path link = dir_ / name;
    fs::remove(link);
    fs::create_symlink(target, link);
    return link.string();
  }
  static std::string named_for(pid_t pid) { return "hand-sim-" + std::to_string(pid); }

  // The refusal the console logs after "连接失败: ", or what happened instead.
  static std::string connect(const std::string& port) {
    try {
      session::open_hand_port(port, PortSettings{});
      return "opened";
    } catch (const SerialError& e) {
      return e.what();
    }
  }
  static std::string refusal(const std::string& port) { return port + ": 不是本用户的模拟控制板"; }
  static std::string gone(const std::string& port) { return port + ": 模拟控制板已不在运行"; }

  bool listed(const std::string& port) const {
    const std::vector<std::string> ports = list_ports();
    return std::find(ports.begin(), ports.end(), port) != ports.end();
  }

  std::optional<std::string> old_runtime_;
  testing::TempDir runtime_;
  const fs::path dir_ = runtime_.path() / "quenvaro-ports";
};

TEST_F(PublishedBoard, ABoardPlayedByItsPublisherIsListedAndOpens) {
  testing::PtyPair board;  // this process holds the master and its pid names the link
  const std::string port = publish(named_for(::getpid()), board.slave_path());
  EXPECT_TRUE(listed(port));
  const std::unique_ptr<SerialPort> opened = session::open_hand_port(port, PortSettings{});
  opened->write(Bytes{0xAA, 0x00, 0x00, 0x00});
  EXPECT_EQ(board.read(4), (Bytes{0xAA, 0x00, 0x00, 0x00}));
}

TEST_F(PublishedBoard, ADeadBoardsLinkToAReusedPtyNumberIsNeitherListedNorOpened) {
  Terminal reused;  // got the number the dead board's pty had
  const std::string port = publish(named_for(testing::dead_pid()), reused.slave_path());
  EXPECT_FALSE(listed(port));
  EXPECT_EQ(connect(port), gone(port));
  EXPECT_TRUE(reused.untouched());
}

TEST_F(PublishedBoard, ALinkSwappedAfterTheListingIsRefusedAtConnect) {
  testing::PtyPair board;
  const testing::DescriptorHolder simulator;  // holds the board's master, not the terminal's
  Terminal unrelated;
  const std::string port = publish(named_for(simulator.pid()), board.slave_path());
  ASSERT_TRUE(listed(port));
  publish(named_for(simulator.pid()), unrelated.slave_path());
  EXPECT_EQ(connect(port), gone(port));  // replaced: no longer the board it was
  EXPECT_TRUE(unrelated.untouched());
}

TEST_F(PublishedBoard, AnotherUsersTerminalIsRefusedEvenToRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a terminal to another user";
  Terminal theirs;
  ASSERT_EQ(::chown(theirs.slave_path().c_str(), 65534, static_cast<gid_t>(-1)), 0);
  const std::string port = publish(named_for(::getpid()), theirs.slave_path());
  EXPECT_FALSE(listed(port));
  EXPECT_EQ(connect(port), refusal(port));
  EXPECT_TRUE(theirs.untouched());
}

TEST_F(PublishedBoard, LinksToAnythingButABoardsPtyAreRefused) {
  testing::PtyPair board;
  const std::string real = publish(named_for(::getpid()), board.slave_path());
  const std::string pid = std::to_string(::getpid());
  for (const auto& [name, target] : std::vector<std::pair<std::string, std::string>>{
           {"ptmx-" + pid, "/dev/pts/ptmx"},  // opening it makes a new pty, no board behind it
           {"chain-" + pid, real},            // a link to a link
           {"relative-" + pid, "../../.." + board.slave_path()},
           {"null-" + pid, "/dev/null"},
           {"no-pid", board.slave_path()},
       }) {
    const std::string port = publish(name, target);
    EXPECT_FALSE(listed(port)) << name;
    EXPECT_EQ(connect(port), refusal(port)) << name;
  }
  EXPECT_TRUE(listed(real));
}

// The operator who pressed 刷新 before the simulator went is told so, not
// sent looking for a permission problem.
TEST_F(PublishedBoard, ABoardThatHasGoneSaysSo) {
  testing::PtyPair board;
  const std::string pid = std::to_string(::getpid());
  const std::string hung_up = publish(named_for(::getpid()), board.slave_path());
  ASSERT_TRUE(listed(hung_up));
  board.close_master();  // 断开: the publisher lets go of its pty
  EXPECT_EQ(connect(hung_up), gone(hung_up));

  const std::string killed = publish(named_for(testing::dead_pid()), "/dev/pts/999999");
  EXPECT_EQ(connect(killed), gone(killed));
  const std::string closed = publish("closed-" + pid, "/dev/pts/999999");  // its pty is gone
  EXPECT_EQ(connect(closed), gone(closed));
  const std::string removed = (dir_ / ("removed-" + pid)).string();  // its link removed
  EXPECT_EQ(connect(removed), gone(removed));
}

TEST_F(PublishedBoard, RealDevicesKeepTheirOwnChecks) {
  testing::PtyPair device;  // a pty under its own name, as socat's link= leaves it
  EXPECT_EQ(connect(device.slave_path()), "opened");
}

}  // namespace
}  // namespace quenvaro::ports
