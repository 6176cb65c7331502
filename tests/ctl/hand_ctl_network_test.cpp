// hand_ctl -p socket://… and -p rfc2217://… against the simulated board
// served by a real ser2net: each one-shot's frame reaches the board byte for
// byte (its --record) with exit 0, 0xFF in commands and answers included;
// ser2net gone under a connected hand_ctl is a lost link, exit 7, at once;
// a device another client holds is a port that cannot be opened, exit 3,
// in ser2net's words. Without ser2net: addresses refused before anything
// opens, and a signal ending a connect that waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGINT and friends are POSIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "link/open_port.h"
#include "link/served_board.h"
#include "support/built_programs.h"
#include "support/command_line_cases.h"
#include "support/ctl_process.h"
#include "support/eventually.h"
#include "support/loopback_listener.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::CtlProcess;
using testing::eventually;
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
    ctl_.emplace(testing::hand_ctl_path(), dir_.path(), args, input);
    return *ctl_;
  }

  // What the board recorded after its first `from` frames, once the last
  // one is `last` (or 5 s have passed).
  Lines received_after(std::size_t from, const std::string& last) const {
    Lines got;
    eventually(
        [&] {
          got = board_.received();
          return got.size() > from && got.back() == last;
        },
        5s);
    return {got.begin() + static_cast<std::ptrdiff_t>(std::min(from, got.size())), got.end()};
  }

  // Waits until hand_ctl's output shows `answered`: its probe done.
  bool printed(const std::string& answered) const {
    return eventually([&] { return ctl_->out().find(answered) != std::string::npos; }, 10s);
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
    // A clean close, or a reset when it died with bytes of ours unread.
    const std::string lost = "连接中断: " + url() + ": 网络连接已";
    EXPECT_TRUE(ctl.err().find(lost + "被对方关闭") != std::string::npos ||
                ctl.err().find(lost + "断开 (Connection reset by peer)") != std::string::npos)
        << ctl.err();
    board_.restart_ser2net();
  }
  ::close(writer);
}

// Another client has the device (through ser2net's raw port): ser2net says
// so and closes, and hand_ctl shows its words as a port held, exit 3.
TEST_P(HandCtlOverNetwork, ADeviceAnotherClientHoldsIsExitThreeInSer2netsWords) {
  const std::unique_ptr<SerialPort> holder = open_port(board_.ser2net().raw_url(), PortSettings{});
  holder->write(build_frame(CMD.at("nop")));  // answered once ser2net has opened the device
  Bytes answer;
  for (int i = 0; i < 50 && answer.size() < RESPONSE_SIZE; ++i) {
    const Bytes got = holder->read(RESPONSE_SIZE - answer.size());
    answer.insert(answer.end(), got.begin(), got.end());
  }
  ASSERT_EQ(answer.size(), RESPONSE_SIZE);

  EXPECT_EQ(start_ctl({"nop"}).wait(), 3) << ctl_->err();
  const std::string err = ctl_->err();
  EXPECT_NE(err.find("连接失败: " + url() + ": 已被其他程序占用（服务端：“Port"), std::string::npos)
      << err;
  EXPECT_NE(err.find("already in use”） (Device or resource busy)"), std::string::npos) << err;
  EXPECT_EQ(ctl_->out().find("已连接"), std::string::npos) << ctl_->out();
}

INSTANTIATE_TEST_SUITE_P(BothModes, HandCtlOverNetwork,
                         ::testing::Values(Ser2netMode::Raw, Ser2netMode::Rfc2217),
                         [](const auto& param) { return testing::mode_name(param.param); });

// A network address that cannot be right is refused before anything is
// opened, its host escaped as port names are; so is a device where bridge
// wants a URL.
TEST(HandCtlAddresses, AreCheckedBeforeAnythingOpens) {
  const std::string form =
      ": a network port is rfc2217://HOST:PORT or socket://HOST:PORT, PORT 1 to 65535";
  testing::expect_answers(
      testing::hand_ctl_path(),
      {
          {{"-p", "rfc2217://127.0.0.1:69547", "nop"},
           2,
           "",
           "-p rfc2217://127.0.0.1:69547" + form},
          {{"-p", "socket://127.0.0.1:0", "nop"}, 2, "", "-p socket://127.0.0.1:0" + form},
          {{"-p", "Socket://127.0.0.1", "nop"}, 2, "", "-p Socket://127.0.0.1" + form},
          {{"-p", "rfc2217://ro\nbot:0", "nop"}, 2, "", "-p rfc2217://ro\\nbot:0" + form},
          {{"bridge", "/dev/ttyUSB0"}, 2, "", "bridge /dev/ttyUSB0" + form},
          {{"bridge", "rfc2217://robot:65536"}, 2, "", "bridge rfc2217://robot:65536" + form},
      });
}

// A listener on 127.0.0.1 whose backlog is full: a connect to it waits for
// an answer that never comes.
class FullListener {
 public:
  FullListener() : filler_(listener_.connect_to()) { EXPECT_GE(filler_, 0); }
  ~FullListener() { ::close(filler_); }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  int port() const { return listener_.port(); }
  // Whether a connect to it is waiting for its handshake (SYN-SENT in the
  // kernel's table).
  bool someone_waits() const {
    std::array<char, 32> wanted{};
    std::snprintf(wanted.data(), wanted.size(), "0100007F:%04X 02", port());
    std::ifstream table("/proc/net/tcp");
    for (std::string line; std::getline(table, line);) {
      if (line.find(wanted.data()) != std::string::npos) return true;
    }
    return false;
  }

 private:
  testing::LoopbackListener listener_{0};
  int filler_;
};

// A signal while the connect waits ends hand_ctl at once with 128+N, not
// after the connect's 3 s with 3; nothing can have been sent.
TEST(HandCtlSignals, ASignalEndsAConnectThatWaits) {
  struct Case {
    const char* scheme;  // in capitals for one: a scheme is case-insensitive
    int signal;
  };
  for (const Case& c : {Case{"socket", SIGINT}, Case{"RFC2217", SIGTERM}, Case{"socket", SIGHUP}}) {
    SCOPED_TRACE(c.scheme + std::to_string(c.signal));
    const FullListener listener;
    const testing::TempDir dir;
    CtlProcess ctl(
        testing::hand_ctl_path(), dir.path(),
        {"-p", std::string(c.scheme) + "://127.0.0.1:" + std::to_string(listener.port()), "nop"});
    ASSERT_TRUE(eventually([&] { return listener.someone_waits(); }, 10s)) << ctl.err();
    ctl.signal(c.signal);
    EXPECT_EQ(ctl.wait(10s), 128 + c.signal) << ctl.err();
    EXPECT_EQ(ctl.err().find("连接失败"), std::string::npos) << ctl.err();
  }
}

}  // namespace
}  // namespace quenvaro
