// Runs the real hand_sim --headless and talks to it over its published port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/open_port.h"
#include "link/serial_worker.h"
#include "ports/port_list.h"
#include "protocol/protocol.h"
#include "support/built_programs.h"
#include "support/child_process.h"
#include "support/command_line_cases.h"
#include "support/eventually.h"
#include "support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenvaro::Bytes;
using quenvaro::hex_bytes;

using quenvaro::testing::eventually;
using quenvaro::testing::read_for;

// hand_sim --headless built beside this test.
class HandSim : public quenvaro::testing::SimProcess {
 public:
  HandSim(const fs::path& runtime_dir, std::vector<std::string> args)
      : SimProcess(quenvaro::testing::hand_sim_path(), runtime_dir, std::move(args)) {}
};

class Port {
 public:
  explicit Port(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
    if (fd_ < 0) throw std::runtime_error("open " + path);
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
  }
  ~Port() { ::close(fd_); }
  void send(const Bytes& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string receive(std::size_t count, std::chrono::milliseconds timeout = 3s) {
    return hex_bytes(read_for(fd_, count, timeout));
  }
  // What the console's read step sees when the board's side has gone.
  bool hangs_up(std::chrono::milliseconds timeout = 5s) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 && (p.revents & POLLHUP) != 0;
  }

 private:
  int fd_;
};

class HandSimProcess : public ::testing::Test {
 protected:
  quenvaro::testing::TempDir runtime_dir_;
  const fs::path& runtime_ = runtime_dir_.path();
};

// Answered before any display would be opened: run with none at all.
TEST(HandSimCommandLine, AnswersWithoutADisplay) {
  quenvaro::testing::expect_answers(
      quenvaro::testing::hand_sim_path(),
      {
          {{"--bogus"}, 2, "", "--bogus"},
          {{"--headless", "--drop=2"}, 2, "", "--drop"},
          {{"--seed"}, 2, "", "--seed"},
          {{"--help"}, 0, "Usage: hand_sim", ""},
          // The same form as hand_gui's answer.
          {{"--version"}, 0, "hand_sim " QUENVARO_VERSION "\n", ""},
          // Qt's own options are the window's, not unknown ones.
          {{"-platform", "offscreen", "-style=fusion", "--help"}, 0, "--headless", ""},
          {{"-platform", "offscreen", "--version"}, 0, "hand_sim " QUENVARO_VERSION "\n", ""},
      });
}

TEST_F(HandSimProcess, PublishesAnswersRecordsAndCleansUp) {
  const fs::path record = runtime_ / "record.txt";
  HandSim sim(runtime_, {"--record", record.string()});
  const fs::path published = sim.first_line();
  ASSERT_EQ(published.parent_path(), runtime_ / "quenvaro-ports");
  ASSERT_TRUE(fs::is_symlink(published));
  EXPECT_EQ(fs::read_symlink(published).string().rfind("/dev/pts/", 0), 0u);
  EXPECT_EQ(quenvaro::ports::list_published_ports(published.parent_path()),
            std::vector<std::string>{published.string()});

  Port port(published.string());
  port.send(quenvaro::build_frame(quenvaro::CMD.at("rock")));
  EXPECT_EQ(port.receive(4), "BB 01 00 01");
  EXPECT_EQ(port.receive(4), "BB 01 10 11");  // the fist is made

  std::string line;
  std::getline(std::ifstream(record), line);
  EXPECT_EQ(line, "AA 01 00 01");

  EXPECT_EQ(sim.stop(SIGTERM), 0);
  EXPECT_FALSE(fs::is_symlink(published));
}

TEST_F(HandSimProcess, FaultFlagReachesTheLine) {
  HandSim sim(runtime_, {"--corrupt"});
  Port port(sim.first_line());
  port.send(quenvaro::build_frame(quenvaro::CMD.at("nop")));
  const std::string got = port.receive(4);
  EXPECT_EQ(got.substr(0, 8), "BB 00 00");
  EXPECT_NE(got, "BB 00 00 00");
  EXPECT_EQ(sim.stop(SIGINT), 0);
}

// 不应答: nothing comes back until SIGUSR1 switches it off.
TEST_F(HandSimProcess, SilentBoardAnswersNothingUntilSwitchedBack) {
  const fs::path record = runtime_ / "record.txt";
  HandSim sim(runtime_, {"--silent", "--record", record.string()});
  Port port(sim.first_line());
  port.send(quenvaro::build_frame(quenvaro::CMD.at("rock")));
  EXPECT_EQ(port.receive(1, 1s), "");
  EXPECT_TRUE(quenvaro::testing::read_lines(record).empty());  // not even heard

  sim.signal(SIGUSR1);
  std::string answer;
  EXPECT_TRUE(eventually(
      [&] {
        port.send(quenvaro::build_frame(quenvaro::CMD.at("nop")));
        answer = port.receive(4, 200ms);
        return !answer.empty();
      },
      5s));
  EXPECT_EQ(answer, "BB 00 00 00");
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

// 断开: the console's side hangs up and the link goes; SIGUSR2 publishes a
// fresh port under the same name, which answers.
TEST_F(HandSimProcess, HangUpClosesThePortAndSwitchedBackPublishesAFreshOne) {
  HandSim sim(runtime_, {"--hang-up-after", "0"});
  const fs::path published = sim.first_line();
  const std::string first_pty = fs::read_symlink(published).string();
  Port port(published.string());
  port.send(quenvaro::build_frame(quenvaro::CMD.at("nop")));
  EXPECT_TRUE(port.hangs_up());
  EXPECT_TRUE(eventually([&] { return !fs::is_symlink(published); }, 5s));

  sim.signal(SIGUSR2);
  ASSERT_TRUE(eventually([&] { return fs::is_symlink(published); }, 5s));
  EXPECT_NE(fs::read_symlink(published).string(), first_pty);
  Port fresh(published.string());
  fresh.send(quenvaro::build_frame(quenvaro::CMD.at("nop")));
  EXPECT_EQ(fresh.receive(4), "BB 00 00 00");
  EXPECT_FALSE(fresh.hangs_up(300ms));  // one hang-up, not one per frame
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

// The console's worker hears the hang-up by itself, once.
TEST_F(HandSimProcess, WorkerSeesTheHangUpOnce) {
  HandSim sim(runtime_, {"--hang-up-after", "100"});
  const std::string published = sim.first_line();
  quenvaro::SerialWorker worker;
  worker.connect(quenvaro::open_port(published, {}));
  worker.send(quenvaro::CMD.at("nop"));
  std::vector<quenvaro::LinkEvent> lost;
  // Watched for 3 s: a second LOST ends the watch early, and the test fails.
  EXPECT_FALSE(eventually(
      [&] {
        while (auto event = worker.rx_queue.try_pop()) {
          if (event->kind == quenvaro::LinkEvent::Kind::Lost) lost.push_back(*event);
        }
        return lost.size() > 1;
      },
      3s));
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_NE(lost[0].message.find(published), std::string::npos) << lost[0].message;
  worker.disconnect();
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

// A console killed while it held the port exclusively: the board clears the
// flag, or every later open but root's would find the port busy. Another
// program's close (root's, which the flag does not stop) leaves a connected
// console its flag.
TEST_F(HandSimProcess, AClientKilledHoldingThePortLeavesItFreeForOthers) {
  if (const std::optional<std::string> why = quenvaro::testing::why_not_as_nobody()) {
    GTEST_SKIP() << *why;
  }
  HandSim sim(runtime_, {});
  const std::string device = fs::read_symlink(sim.first_line()).string();
  quenvaro::testing::ExclusiveHolder console(device);
  ::close(::open(device.c_str(), O_RDWR | O_NOCTTY));
  std::this_thread::sleep_for(300ms);  // for the board to look after that close
  EXPECT_NE(quenvaro::testing::open_as_nobody(device), "");
  console.kill();
  std::string refused;
  EXPECT_TRUE(eventually(
      [&] {
        refused = quenvaro::testing::open_as_nobody(device);
        return refused.empty();
      },
      5s))
      << refused;
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

TEST_F(HandSimProcess, EndsCleanlyOnEveryStopSignal) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    HandSim sim(runtime_, {});
    const fs::path published = sim.first_line();
    ASSERT_TRUE(fs::is_symlink(published)) << sig;
    EXPECT_EQ(sim.stop(sig), 0) << sig;
    EXPECT_FALSE(fs::is_symlink(published)) << sig;
  }
}

TEST_F(HandSimProcess, RemovesTheLinksOfDeadBoardsWhenItStarts) {
  const fs::path dir = runtime_ / "quenvaro-ports";
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 0700);
  const fs::path dead = dir / ("hand-sim-" + std::to_string(quenvaro::testing::dead_pid()));
  const fs::path live = dir / ("rig-" + std::to_string(::getpid()));
  fs::create_symlink("/dev/pts/0", dead);
  fs::create_symlink("/dev/pts/0", live);
  HandSim sim(runtime_, {});
  ASSERT_NE(sim.first_line(), "");
  EXPECT_FALSE(fs::is_symlink(dead));
  EXPECT_TRUE(fs::is_symlink(live)) << "a live publisher's link is its own business";
}

TEST_F(HandSimProcess, RefusesAPublishDirOthersCanWrite) {
  const fs::path dir = runtime_ / "quenvaro-ports";
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 0777);
  HandSim sim(runtime_, {});
  EXPECT_EQ(sim.first_line(), "");
  EXPECT_EQ(sim.wait(), 1);
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
