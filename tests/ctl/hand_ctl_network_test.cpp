// hand_ctl -p socket://… and -p rfc2217://… against the simulated board
// served by a real ser2net: each one-shot's frame reaches the board byte for
// byte (its --record) with exit 0, 0xFF in commands and answers included;
// and ser2net gone under a connected hand_ctl is a lost link, exit 7, at
// once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/served_board.h"
#include "support/ctl_process.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::CtlProcess;
using testing::Ser2netMode;
using Lines = std::vector<std::string>;

const std::string NOP = "AA 00 00 00";

struct OneShot {
  Lines args;
  std::string frame;
};

// Every one-shot command, each with the frame it must put on the wire.
// Gestures wait for their 完成: the board refuses the next one as busy
// while one moves.
std::vector<OneShot> one_shots() {
  std::vector<OneShot> shots = {
      {{"nop"}, NOP},
      {{"side", "left"}, "AA F1 01 02 F2"},
      {{"side", "right"}, "AA F1 01 01 F1"},
      {{"angles", "10", "20", "30", "40", "50", "60", "70", "80"},
       "AA F0 08 0A 14 1E 28 32 3C 46 50 C8"},
      {{"angles", "90", "90", "90", "90", "90", "90", "3", "4"},
       "AA F0 08 5A 5A 5A 5A 5A 5A 03 04 FF"},  // the checksum is 0xFF
      {{"finger", "index", "--bend", "30"}, "AA F0 08 78 3C 5A 5A 5A 5A 5A 5A BC"},
  };
  for (const CommandInfo& c : CMD) {
    if (c.kind != CommandKind::Gesture) continue;
    shots.push_back({{std::string(c.name), "--wait", "done"}, hex_bytes(build_frame(c.id, {}))});
  }
  shots.push_back({{"repeat", "--wait", "done"}, "AA FE 00 FE"});
  shots.push_back({{"stop"}, "AA FF 00 FF"});  // its answer, BB FF 00 FF, too
  return shots;
}

class HandCtlOverNetwork : public ::testing::TestWithParam<Ser2netMode> {
 protected:
  std::string url() { return testing::url_of(board_.ser2net(), GetParam()); }

  CtlProcess& start_ctl(Lines args, const std::filesystem::path& input = "/dev/null") {
    args.insert(args.begin(), {"-p", url()});
    ctl_.emplace(HAND_CTL_PATH, dir_.path(), args, input);
    return *ctl_;
  }

  // What the board recorded after its first `from` frames, once the last
  // one is `last` (or 5 s have passed).
  Lines received_after(std::size_t from, const std::string& last) const {
    const auto deadline = Clock::now() + 5s;
    Lines got = board_.received();
    while ((got.size() <= from || got.back() != last) && Clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      got = board_.received();
    }
    return {got.begin() + static_cast<std::ptrdiff_t>(std::min(from, got.size())), got.end()};
  }

  // Waits until hand_ctl's output shows `answered`: its probe done.
  bool printed(const std::string& answered) const {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      if (ctl_->out().find(answered) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  testing::ServedBoard board_;
  testing::TempDir dir_;
  std::optional<CtlProcess> ctl_;
};

TEST_P(HandCtlOverNetwork, EveryOneShotReachesTheBoardByteForByte) {
  for (const OneShot& shot : one_shots()) {
    SCOPED_TRACE(shot.args.front());
    const std::size_t before = board_.received().size();
    EXPECT_EQ(start_ctl(shot.args).wait(), 0) << ctl_->err();
    // The probe's nops (one, or more if an answer was slow), then the frame.
    const Lines got = received_after(before, shot.frame);
    ASSERT_GE(got.size(), 2U);
    EXPECT_EQ(got.back(), shot.frame);
    EXPECT_TRUE(std::all_of(got.begin(), got.end() - 1, [](const auto& f) { return f == NOP; }))
        << ::testing::PrintToString(got);
  }
}

// ser2net killed under hand_ctl while it sleeps in a run, and while a
// session waits for its next request: exit 7 with the port named, within a
// second (failed only past 3 s, for a loaded machine; the time is printed).
TEST_P(HandCtlOverNetwork, Ser2netGoneIsExitSevenAtOnce) {
  const auto moves = dir_.path() / "moves.txt";
  std::ofstream(moves) << "nop\nsleep 30s\nnop\n";
  const auto fifo = dir_.path() / "requests.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing, so that the session sees no end of its input.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);

  struct Connected {
    Lines args;
    std::filesystem::path input;
    std::string probe_done;  // in its output once the probe was answered
  };
  const std::vector<Connected> runs = {
      {{"run", moves.string()}, "/dev/null", "响应: cmd=0x00"},
      {{"session"},
       fifo,
       R"("kind":"result","result":"ok","code":0,"meaning":"done as asked","line":0})"}};
  for (const auto& [args, input, probe_done] : runs) {
    SCOPED_TRACE(args.front());
    CtlProcess& ctl = start_ctl(args, input);
    ASSERT_TRUE(printed(probe_done)) << ctl.out() << ctl.err();
    board_.ser2net().kill();
    const auto killed = Clock::now();
    const std::optional<int> code = ctl.wait(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    std::cout << args.front() << " over " << url() << ": exit " << code.value_or(-1) << " "
              << took.count() << " ms after ser2net was killed\n";
    EXPECT_EQ(code, 7) << ctl.err();
    EXPECT_LT(took, 3s);
    EXPECT_NE(ctl.err().find("连接中断: " + url() + ": 网络连接已断开"), std::string::npos)
        << ctl.err();
    board_.restart_ser2net();
  }
  ::close(writer);
}

INSTANTIATE_TEST_SUITE_P(BothModes, HandCtlOverNetwork,
                         ::testing::Values(Ser2netMode::Raw, Ser2netMode::Rfc2217),
                         [](const auto& param) { return testing::mode_name(param.param); });

}  // namespace
}  // namespace quenvaro
