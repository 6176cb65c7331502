// hand_ctl --json against a pseudo-terminal board that answers its gesture
// and then writes 20,000 other responses at once (more than the terminal and
// the event queue hold) before its 完成: every one of them is printed, in
// order, and the gesture is still judged by its own answers.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "protocol/protocol.h"
#include "support/built_programs.h"
#include "support/ctl_process.h"
#include "support/hex.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::Bytes;
using quenvaro::testing::hex;

constexpr std::size_t BURST = 20000;

// The burst's n-th response: an id no command has, which answers nothing.
Bytes other(std::size_t n) {
  return quenvaro::response_frame(static_cast<std::uint8_t>(0x20 + n % 128),
                                  static_cast<std::uint8_t>(n / 128));
}

std::string hex_text(const Bytes& bytes) {
  std::string text;
  for (const std::uint8_t b : bytes) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 0xF];
  }
  return text;
}

// Plays the board: answers the probe's nops, and a rock with its OK, the
// burst and its 完成.
class FloodingBoard {
 public:
  FloodingBoard() : thread_([this] { run(); }) {}
  ~FloodingBoard() {
    stop_ = true;
    thread_.join();
  }
  FloodingBoard(const FloodingBoard&) = delete;
  FloodingBoard& operator=(const FloodingBoard&) = delete;
  const std::string& port() const { return pty_.slave_path(); }

 private:
  void run() {
    while (!stop_) {
      const Bytes frame = pty_.read(4, 100ms);
      if (frame == hex("AA 00 00 00")) pty_.write(hex("BB 00 00 00"));
      if (frame != hex("AA 01 00 01")) continue;
      Bytes burst = hex("BB 01 00 01");
      for (std::size_t n = 0; n < BURST; ++n) {
        const Bytes r = other(n);
        burst.insert(burst.end(), r.begin(), r.end());
      }
      const Bytes done = hex("BB 01 10 11");
      burst.insert(burst.end(), done.begin(), done.end());
      pty_.write(burst);  // blocks while hand_ctl is behind
    }
  }

  quenvaro::testing::PtyPair pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: starts once the pty exists
};

TEST(HandCtlFlood, ABurstBeforeTheDoneIsPrintedWholeAndInOrder) {
  quenvaro::testing::TempDir dir;
  FloodingBoard board;
  quenvaro::testing::CtlProcess ctl(
      quenvaro::testing::hand_ctl_path(), dir.path(),
      {"-p", board.port(), "rock", "--json", "--wait", "done", "--timeout", "60s"});
  ASSERT_EQ(ctl.wait(60s), 0) << ctl.err();

  static const std::regex rx(R"re("kind":"rx","bytes":"([0-9A-F ]+)")re");
  std::istringstream out(ctl.out());
  std::vector<std::string> shown;
  for (std::string line; std::getline(out, line);) {
    std::smatch m;
    if (std::regex_search(line, m, rx)) shown.push_back(m[1]);
  }
  ASSERT_EQ(shown.size(), 2 + BURST + 1) << "the probe's answer, OK, the burst and 完成";
  EXPECT_EQ(shown[1], "BB 01 00 01");
  for (std::size_t n = 0; n < BURST; ++n) {
    ASSERT_EQ(shown[2 + n], hex_text(other(n))) << "response " << n;
  }
  EXPECT_EQ(shown.back(), "BB 01 10 11");
  EXPECT_EQ(ctl.err().find("响应过多"), std::string::npos) << ctl.err();
}

}  // namespace
