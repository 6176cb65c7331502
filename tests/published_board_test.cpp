// What the console lists and opens among published ports: only a simulated
// board of this user, and every other terminal stays untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "link/port_list.h"
#include "link/posix_serial_port.h"
#include "support/child_process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace quenvaro {
namespace {

namespace fs = std::filesystem;

// Someone's terminal in its ordinary (cooked) mode: a console that took it
// for a board would switch it to raw mode and write into it.
class Terminal {
 public:
  Terminal() {
    std::array<char, 128> name{};
    if (::openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
    slave_path_ = name.data();
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    ::tcgetattr(master_, &before_);
  }
  ~Terminal() {
    ::close(slave_);
    ::close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  const std::string& slave_path() const { return slave_path_; }

  // Settings as they were, and nothing written to it.
  bool untouched() const {
    termios now{};
    ::tcgetattr(master_, &now);
    std::array<char, 64> buf{};
    return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
           now.c_oflag == before_.c_oflag && ::read(master_, buf.data(), buf.size()) <= 0;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
  termios before_{};
};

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
      PosixSerialPort opened(port, PortSettings{});
      return "opened";
    } catch (const SerialError& e) {
      return e.what();
    }
  }
  static std::string refusal(const std::string& port) { return port + ": 不是本用户的模拟控制板"; }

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
  PosixSerialPort opened(port, PortSettings{});
  opened.write(Bytes{0xAA, 0x00, 0x00, 0x00});
  EXPECT_EQ(board.read(4), (Bytes{0xAA, 0x00, 0x00, 0x00}));
}

TEST_F(PublishedBoard, ADeadBoardsLinkToAReusedPtyNumberIsNeitherListedNorOpened) {
  Terminal reused;  // got the number the dead board's pty had
  const std::string port = publish(named_for(testing::dead_pid()), reused.slave_path());
  EXPECT_FALSE(listed(port));
  EXPECT_EQ(connect(port), refusal(port));
  EXPECT_TRUE(reused.untouched());
}

TEST_F(PublishedBoard, ALinkSwappedAfterTheListingIsRefusedAtConnect) {
  testing::PtyPair board;
  const testing::DescriptorHolder simulator;  // holds the board's master, not the terminal's
  Terminal unrelated;
  const std::string port = publish(named_for(simulator.pid()), board.slave_path());
  ASSERT_TRUE(listed(port));
  publish(named_for(simulator.pid()), unrelated.slave_path());
  EXPECT_EQ(connect(port), refusal(port));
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
           {"stale-" + pid, "/dev/pts/999999"},
           {"no-pid", board.slave_path()},
       }) {
    const std::string port = publish(name, target);
    EXPECT_FALSE(listed(port)) << name;
    EXPECT_EQ(connect(port), refusal(port)) << name;
  }
  EXPECT_TRUE(listed(real));
}

TEST_F(PublishedBoard, RealDevicesKeepTheirOwnChecks) {
  testing::PtyPair device;  // a pty under its own name, as socat's link= leaves it
  EXPECT_EQ(connect(device.slave_path()), "opened");
}

}  // namespace
}  // namespace quenvaro
