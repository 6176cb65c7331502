// Runs the real hand_sim --headless and talks to it over its published port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/port_list.h"
#include "protocol/protocol.h"
#include "support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenvaro::Bytes;
using quenvaro::hex_bytes;

using quenvaro::testing::read_for;

// hand_sim --headless built beside this test.
class HandSim : public quenvaro::testing::SimProcess {
 public:
  HandSim(const fs::path& runtime_dir, std::vector<std::string> args)
      : SimProcess(HAND_SIM_PATH, runtime_dir, std::move(args)) {}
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

 private:
  int fd_;
};

class HandSimProcess : public ::testing::Test {
 protected:
  quenvaro::testing::TempDir runtime_dir_;
  const fs::path& runtime_ = runtime_dir_.path();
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
