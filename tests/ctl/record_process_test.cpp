// hand_ctl record between a scripted console, opening the published pty as
// the console does, and hand_sim --headless: every byte relayed exactly both
// ways, the operator's actions in the file, a signal or the board's end
// leaving it complete, and an existing file refused.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGTERM is POSIX

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ports/board_check.h"
#include "ports/ports_dir.h"
#include "session/open_hand_port.h"
#include "support/bridge_output.h"
#include "support/ctl_process.h"
#include "support/sim_process.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using testing::CtlProcess;
using testing::read_lines;
using testing::SimProcess;
using testing::TempDir;
using Lines = std::vector<std::string>;

Bytes direct(int servo2) {
  return build_frame(CMD.at("direct"),
                     Bytes{90, 90, static_cast<std::uint8_t>(servo2), 90, 90, 90, 90, 90});
}

// The console's side: what it writes, and every byte that comes back.
class ScriptedConsole {
 public:
  explicit ScriptedConsole(const std::string& path)
      : port_(session::open_hand_port(path, PortSettings{})) {}

  void send(const Bytes& frame) {
    port_->write(frame);
    sent_.push_back(hex_bytes(frame));
    take();
  }
  // Takes what comes for `time`; false once the far side has hung up.
  bool take_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{port_->poll_fd(), POLLIN, 0};
      if (::poll(&p, 1, 10) > 0 && !take()) return false;
    }
    return true;
  }
  const Lines& sent() const { return sent_; }
  const Bytes& received() const { return received_; }

 private:
  bool take() {
    try {
      if (const std::size_t n = port_->bytes_waiting(); n > 0) {
        const Bytes in = port_->read(n);
        received_.insert(received_.end(), in.begin(), in.end());
      }
      return true;
    } catch (const SerialError&) {
      return false;
    }
  }

  std::unique_ptr<SerialPort> port_;
  Lines sent_;
  Bytes received_;
};

class RecordBetweenConsoleAndSim : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console's checks look in this user's ports directory: the
    // recorder's and the simulator's.
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    sim_.emplace(HAND_SIM_PATH, dir_.path(),
                 std::vector<std::string>{"--headless", "--record", received_.string(),
                                          "--record-sent", answered_.string()});
    board_ = sim_->first_line();
    ASSERT_FALSE(board_.empty()) << "the simulator published no port";
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  }

  // Starts the recorder and waits for its pty; empty when it published none.
  std::string start_recorder(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"record", file_.string(), "-p", board_});
    recorder_.emplace(HAND_CTL_PATH, dir_.path(), args);
    return testing::published_path(*recorder_, 1);
  }

  Lines file() const { return read_lines(file_); }

  TempDir dir_;
  std::filesystem::path received_ = dir_.path() / "received.txt";
  std::filesystem::path answered_ = dir_.path() / "answered.txt";
  std::filesystem::path file_ = dir_.path() / "taught.txt";
  std::optional<SimProcess> sim_;
  std::string board_;
  std::optional<CtlProcess> recorder_;
};

TEST_F(RecordBetweenConsoleAndSim, RelaysEveryByteAndWritesTheOperatorsActions) {
  const std::string path = start_recorder({"--name", "teach"});
  ASSERT_FALSE(path.empty()) << recorder_->err();
  EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("teach-"));
  const Lines boards = ports::list_boards(ports::ports_dir());
  EXPECT_NE(std::find(boards.begin(), boards.end(), path), boards.end());
  {
    ScriptedConsole console(path);
    console.send(build_frame(CMD.at("nop")));
    ASSERT_TRUE(console.take_for(300ms));
    console.send(build_frame(CMD.at("rock")));
    ASSERT_TRUE(console.take_for(400ms));
    console.send(build_frame(CMD.at("set_side"), Bytes{2}));
    ASSERT_TRUE(console.take_for(400ms));
    for (int a = 90; a <= 120; ++a) {  // a slider drag
      console.send(direct(a));
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(console.take_for(400ms));
    console.send(build_frame(CMD.at("stop")));
    ASSERT_TRUE(console.take_for(500ms));
    recorder_->signal(SIGINT);
    EXPECT_EQ(recorder_->wait(), 0) << recorder_->err();
    EXPECT_FALSE(console.take_for(500ms)) << "the console's side was not hung up";
    sim_->stop(SIGTERM);

    EXPECT_EQ(read_lines(received_), console.sent());
    std::string answered;
    for (const std::string& line : read_lines(answered_))
      answered += (answered.empty() ? "" : " ") + line;
    EXPECT_EQ(hex_bytes(console.received()), answered);
  }
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(recorder_->err(), "");

  const Lines lines = file();
  ASSERT_GE(lines.size(), 9U);
  EXPECT_TRUE(lines[0].starts_with("# hand_ctl ")) << lines[0];
  EXPECT_NE(lines[0].find(" recording of " + board_ + ", "), std::string::npos) << lines[0];
  const std::vector<std::regex> expected = {
      std::regex("rock"),
      std::regex(R"(sleep \d+ms)"),
      std::regex("side left"),
      std::regex(R"(sleep \d+ms)"),
      std::regex("angles 90 90 90 90 90 90 90 90"),
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i + 1], expected[i])) << i + 1 << ": " << lines[i + 1];
  }
  // The drag's keyframes, each within 1 degree, the last on the last frame.
  const std::regex move(R"(move 90 90 (\d+) 90 90 90 90 90 over \d+ms linear)");
  std::size_t i = expected.size() + 1;
  for (; i < lines.size() && std::regex_match(lines[i], move); ++i) {
  }
  ASSERT_GT(i, expected.size() + 1) << "no move";
  EXPECT_TRUE(lines[i - 1].starts_with("move 90 90 120 ")) << lines[i - 1];
  ASSERT_EQ(lines.size(), i + 2);
  EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(sleep \d+ms)"))) << lines[i];
  EXPECT_EQ(lines[i + 1], "stop");
}

TEST_F(RecordBetweenConsoleAndSim, ASignalInTheMiddleOfADragLeavesTheFileComplete) {
  const std::string path = start_recorder();
  ASSERT_FALSE(path.empty()) << recorder_->err();
  EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("record-"));
  ScriptedConsole console(path);
  for (int a = 90; a <= 100; ++a) console.send(direct(a));
  ASSERT_TRUE(console.take_for(100ms));
  recorder_->signal(SIGTERM);
  EXPECT_EQ(recorder_->wait(), 0) << recorder_->err();
  const Lines lines = file();
  ASSERT_GE(lines.size(), 3U);
  EXPECT_EQ(lines[1], "angles 90 90 90 90 90 90 90 90");
  EXPECT_TRUE(lines.back().starts_with("move 90 90 100 90 90 90 90 90 over ")) << lines.back();
}

TEST_F(RecordBetweenConsoleAndSim, TheBoardGoneClosesTheConsolesSideAndEndsItWithSeven) {
  const std::string path = start_recorder();
  ASSERT_FALSE(path.empty()) << recorder_->err();
  ScriptedConsole console(path);
  console.send(build_frame(CMD.at("paper")));
  ASSERT_TRUE(console.take_for(200ms));
  sim_->stop(SIGTERM);
  EXPECT_EQ(recorder_->wait(), 7);
  EXPECT_NE(recorder_->err().find("hand_ctl: record: " + board_ + " lost ("), std::string::npos)
      << recorder_->err();
  EXPECT_FALSE(console.take_for(500ms)) << "the console's side was not hung up";
  EXPECT_EQ(file().size(), 2U);
  EXPECT_EQ(file().back(), "paper");
}

TEST_F(RecordBetweenConsoleAndSim, AnExistingFileIsRefusedUnlessForced) {
  std::ofstream(file_) << "keep\n";
  recorder_.emplace(HAND_CTL_PATH, dir_.path(),
                    std::vector<std::string>{"record", file_.string(), "-p", board_});
  EXPECT_EQ(recorder_->wait(), 2);
  EXPECT_NE(recorder_->err().find(file_.string() + " exists"), std::string::npos)
      << recorder_->err();
  EXPECT_EQ(recorder_->out(), "");
  EXPECT_EQ(file(), Lines{"keep"});

  ASSERT_FALSE(start_recorder({"--force"}).empty()) << recorder_->err();
  recorder_->signal(SIGINT);
  EXPECT_EQ(recorder_->wait(), 0);
  ASSERT_EQ(file().size(), 1U);
  EXPECT_TRUE(file()[0].starts_with("# hand_ctl ")) << file()[0];
}

}  // namespace
}  // namespace quenvaro
