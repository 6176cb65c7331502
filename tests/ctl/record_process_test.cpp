// hand_ctl record between a scripted console, opening the published pty as
// the console does, and hand_sim --headless: every byte relayed exactly both
// ways, the operator's actions in the file, a signal or the board's end
// leaving it complete, and an existing file refused; and the recording run
// back by hand_ctl run on a second simulator.
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGTERM is POSIX

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ports/board_check.h"
#include "ports/ports_dir.h"
#include "session/open_hand_port.h"
#include "support/bridge_output.h"
#include "support/built_programs.h"
#include "support/ctl_process.h"
#include "support/recorded_path.h"
#include "support/scripted_console.h"
#include "support/sim_process.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using testing::CtlProcess;
using testing::read_lines;
using testing::ScriptedConsole;
using testing::SimProcess;
using testing::TempDir;
using Lines = std::vector<std::string>;

Bytes direct(int servo2) {
  return build_frame(CMD.at("direct"),
                     Bytes{90, 90, static_cast<std::uint8_t>(servo2), 90, 90, 90, 90, 90});
}

class RecordBetweenConsoleAndSim : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console's checks look in this user's ports directory: the
    // recorder's and the simulator's.
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    sim_.emplace(testing::hand_sim_path(), dir_.path(),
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
    recorder_.emplace(testing::hand_ctl_path(), dir_.path(), args);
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

    EXPECT_EQ(read_lines(received_), console.sent_hex());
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
  recorder_.emplace(testing::hand_ctl_path(), dir_.path(),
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

// Replay: what a scripted operator did through the recorder, run back by
// `hand_ctl run` on a second simulator. The order of the actions is exact;
// the angles and times are held to the recording's path with the timing
// tolerance TIME_SLACK plus however late this process itself woke from
// 10 ms sleeps while the console recorded and while the run replayed (on a
// loaded machine every process's sleeps overrun alike, and the recording and
// the replay carry that). The slack is generous: hand_ctl under a sanitizer
// on a loaded machine is late on its own, apart from this process. Exact
// times are the schedule test's, on a virtual clock, and the benchmark's.
constexpr testing::Ms TIME_SLACK{50};

// The worst lateness of a thread waking every 10 ms, while it lives.
class WakeUpProbe {
 public:
  WakeUpProbe()
      : thread_([this](const std::stop_token& stop) {
          auto next = std::chrono::steady_clock::now();
          while (!stop.stop_requested()) {
            next += 10ms;
            std::this_thread::sleep_until(next);
            const testing::Ms late(std::chrono::steady_clock::now() - next);
            worst_.store(std::max(worst_.load(), late.count()));
          }
        }) {}
  testing::Ms worst() const { return testing::Ms(worst_.load()); }

 private:
  std::atomic<double> worst_{0};
  std::jthread thread_;
};

TEST_F(RecordBetweenConsoleAndSim, ARunOfTheRecordingReplaysItInOrderOnItsPathAndOnTime) {
  using namespace testing;
  using Clock = ScriptedConsole::Clock;
  const std::string path = start_recorder();
  ASSERT_FALSE(path.empty()) << recorder_->err();
  Ms woke_late{0};  // the scripted console's own worst lateness
  std::vector<TimedBytes> console_sent;
  {
    ScriptedConsole console(path);
    console.send(build_frame(CMD.at("nop")));
    ASSERT_TRUE(console.take_for(200ms));
    console.send(build_frame(CMD.at("rock")));
    ASSERT_TRUE(console.take_for(300ms));
    console.send(build_frame(CMD.at("set_side"), Bytes{2}));
    ASSERT_TRUE(console.take_for(500ms));  // the pause before the drag
    // A slider drag: servo 2 up and back, servo 5 steadily down, 10 ms apart.
    auto next = Clock::now();
    for (int i = 0; i < 120; ++i) {
      ASSERT_TRUE(console.take_until(next));
      woke_late = std::max(woke_late, Ms(Clock::now() - next));
      const auto up = static_cast<int>(std::lround(40 * std::sin(M_PI * i / 119)));
      console.send(
          build_frame(CMD.at("direct"), Bytes{90, 90, static_cast<std::uint8_t>(90 + up), 90, 90,
                                              static_cast<std::uint8_t>(90 - i / 2), 90, 90}));
      next += 10ms;
    }
    ASSERT_TRUE(console.take_for(400ms));
    console.send(build_frame(CMD.at("stop")));
    ASSERT_TRUE(console.take_for(200ms));
    for (const auto& s : console.sent()) console_sent.emplace_back(s.at, s.frame);
  }
  recorder_->signal(SIGINT);
  ASSERT_EQ(recorder_->wait(), 0) << recorder_->err();
  const Lines taught = file();
  ASSERT_FALSE(taught.empty());
  ASSERT_TRUE(taught[0].starts_with("# ")) << taught[0];

  // The dry run takes the file as it is and shows each move's target at the
  // file's own time: the sleeps and durations added up.
  CtlProcess dry(testing::hand_ctl_path(), dir_.path(), {"run", file_.string(), "--dry-run"});
  ASSERT_EQ(dry.wait(), 0) << dry.err();
  std::vector<std::pair<long, std::string>> file_keys;  // ms, the target's angles
  long file_at = 0;
  const std::regex sleep_line(R"(sleep (\d+)ms)");
  const std::regex move_line(R"(move ((?:\d+ ){7}\d+) over (\d+)ms linear)");
  for (const std::string& line : taught) {
    std::smatch m;
    if (std::regex_match(line, m, sleep_line)) file_at += std::stol(m[1]);
    if (std::regex_match(line, m, move_line)) {
      file_at += std::stol(m[2]);
      file_keys.emplace_back(file_at, m[1]);
    }
  }
  ASSERT_GE(file_keys.size(), 2U) << "the drag is no moves";
  std::vector<std::pair<long, std::string>> dry_keys;
  const std::regex planned(
      R"(\s*([0-9.]+) s  AA F0 08((?: [0-9A-F]{2}){8}) [0-9A-F]{2}  move, at its target)");
  std::istringstream dry_out(dry.out());
  for (std::string line; std::getline(dry_out, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, planned)) continue;
    // The first action goes at 0, with the probe's nop.
    dry_keys.emplace_back(std::lround(std::stod(m[1]) * 1000), angles_text(m[2].str()));
  }
  EXPECT_EQ(dry_keys, file_keys) << dry.out();

  // The replay, on a simulator of its own.
  const auto replayed_record = dir_.path() / "replayed.txt";
  SimProcess sim2(testing::hand_sim_path(), dir_.path(),
                  {"--headless", "--record", replayed_record.string()});
  const std::string board2 = sim2.first_line();
  ASSERT_FALSE(board2.empty());
  CtlProcess run(testing::hand_ctl_path(), dir_.path(),
                 {"run", file_.string(), "-p", board2, "--json"});
  Ms replay_woke_late{0};
  {
    const WakeUpProbe probe;
    ASSERT_EQ(run.wait(), 0) << run.err();
    replay_woke_late = probe.worst();
  }
  sim2.stop(SIGTERM);

  const std::vector<TimedFrame> recorded = actions(console_sent);
  const std::vector<TimedFrame> replayed = actions(written(run.out()));
  // The board got what the run says it wrote, and the actions other than
  // direct frames are the operator's, exactly, in order.
  Lines board_got;
  for (const std::string& line : read_lines(replayed_record))
    if (!line.starts_with("AA 00 ")) board_got.push_back(line);
  Lines run_wrote;
  for (const TimedFrame& f : replayed) run_wrote.push_back(hex_bytes(f.bytes));
  EXPECT_EQ(board_got, run_wrote);
  const auto gestures = [](const std::vector<TimedFrame>& frames) {
    Lines words;
    for (const TimedFrame& f : frames)
      if (!f.direct()) words.push_back(hex_bytes(f.bytes));
    return words;
  };
  EXPECT_EQ(gestures(replayed), gestures(recorded));

  const Ms tolerance = TIME_SLACK + std::max(woke_late, replay_woke_late);
  std::vector<TimedFrame> drag;
  for (const TimedFrame& f : recorded)
    if (f.direct()) drag.push_back(f);
  std::size_t key = 0;
  for (const TimedFrame& f : replayed) {
    if (!f.direct()) continue;
    for (std::size_t servo = 0; servo < 8; ++servo) {
      EXPECT_TRUE(near_path(drag, servo, f.angle(servo), f.at, tolerance))
          << "servo " << servo << " at " << f.at.count() << " ms: " << f.angle(servo);
    }
    // Each keyframe's target on its time in the file.
    const std::string angles = angles_text(f);
    if (key < file_keys.size() && angles == file_keys[key].second) {
      EXPECT_NEAR(f.at.count(), static_cast<double>(file_keys[key].first), tolerance.count())
          << "keyframe " << key << ": " << angles;
      ++key;
    }
  }
  EXPECT_EQ(key, file_keys.size()) << "keyframes missing from the replay";
  const Ms recorded_length = recorded.back().at;
  const Ms replayed_length = replayed.back().at;
  EXPECT_NEAR(replayed_length.count(), recorded_length.count(), (2 * tolerance).count())
      << "woke up to " << woke_late.count() << " ms late while recording, "
      << replay_woke_late.count() << " ms while replaying";
}

}  // namespace
}  // namespace quenvaro
