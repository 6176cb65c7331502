// Runs the real hand_sim --headless and talks to it over its published port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/port_list.h"
#include "protocol/protocol.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenvaro::Bytes;
using quenvaro::hex_bytes;
using Clock = std::chrono::steady_clock;

// Reads from fd until `count` bytes or the deadline.
Bytes read_for(int fd, std::size_t count, std::chrono::milliseconds timeout) {
  Bytes out;
  const auto deadline = Clock::now() + timeout;
  while (out.size() < count && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    std::uint8_t buf[256];
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - out.size()));
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

// hand_sim --headless with its own XDG_RUNTIME_DIR and its stdout on a pipe.
class HandSim {
 public:
  HandSim(const fs::path& runtime_dir, std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    args.insert(args.begin(), {HAND_SIM_PATH, "--headless"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = {"XDG_RUNTIME_DIR=" + runtime_dir.string()};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string_view(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env_strings.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    const int rc = posix_spawn(&pid_, HAND_SIM_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    stdout_ = out[0];
    if (rc != 0) throw std::runtime_error("posix_spawn failed");
  }
  ~HandSim() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(stdout_);
  }

  // The first line of stdout, or empty when none comes in time.
  std::string first_line(std::chrono::milliseconds timeout = 5s) {
    std::string line;
    for (;;) {
      const Bytes b = read_for(stdout_, 1, timeout);
      if (b.empty() || b[0] == '\n') return line;
      line += static_cast<char>(b[0]);
    }
  }
  // Signals the process and waits for it; its exit code, or nothing if it
  // did not exit normally in time.
  std::optional<int> stop(int sig = SIGTERM, std::chrono::milliseconds timeout = 5s) {
    ::kill(pid_, sig);
    return wait(timeout);
  }
  std::optional<int> wait(std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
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
  void send(const Bytes& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  std::string receive(std::size_t count, std::chrono::milliseconds timeout = 3s) {
    return hex_bytes(read_for(fd_, count, timeout));
  }

 private:
  int fd_;
};

class HandSimProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hand-sim-run-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    runtime_ = pattern;
  }
  void TearDown() override { fs::remove_all(runtime_); }
  fs::path runtime_;
};

TEST_F(HandSimProcess, PublishesAnswersRecordsAndCleansUp) {
  const fs::path record = runtime_ / "record.txt";
  HandSim sim(runtime_, {"--record", record.string()});
  const fs::path published = sim.first_line();
  ASSERT_EQ(published.parent_path(), runtime_ / "quenvaro-ports");
  ASSERT_TRUE(fs::is_symlink(published));
  EXPECT_EQ(fs::read_symlink(published).string().rfind("/dev/pts/", 0), 0u);
  EXPECT_EQ(quenvaro::list_published_ports(published.parent_path()),
            std::vector<std::string>{published.string()});

  Port port(published.string());
  port.send(quenvaro::build_frame(quenvaro::command_id("rock")));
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
  port.send(quenvaro::build_frame(quenvaro::command_id("nop")));
  const std::string got = port.receive(4);
  EXPECT_EQ(got.substr(0, 8), "BB 00 00");
  EXPECT_NE(got, "BB 00 00 00");
  EXPECT_EQ(sim.stop(SIGINT), 0);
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
