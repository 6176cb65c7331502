// hand_ctl against the headless simulator: what reaches the board (its
// --record) and the exit codes, for each way a run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGINT is POSIX
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/contains.h"
#include "support/ctl_process.h"
#include "support/eventually.h"
#include "support/sim_process.h"

namespace {

using quenvaro::testing::contains;
using namespace std::chrono_literals;
using quenvaro::testing::CtlProcess;
using quenvaro::testing::eventually;
using quenvaro::testing::read_lines;
using quenvaro::testing::SimProcess;
using quenvaro::testing::TempDir;
using Lines = std::vector<std::string>;

const std::string NOP = "AA 00 00 00";
const std::string STOP = "AA FF 00 FF";

// The frames after the probe's nops (at least one of them first).
Lines after_probe(Lines frames) {
  const auto first =
      std::find_if(frames.begin(), frames.end(), [](const std::string& f) { return f != NOP; });
  EXPECT_NE(first, frames.begin()) << "no nop first";
  return {first, frames.end()};
}

class HandCtlAgainstSim : public ::testing::Test {
 protected:
  void start_sim(std::vector<std::string> flags = {}) {
    flags.insert(flags.end(), {"--record", record_.string()});
    sim_.emplace(quenvaro::testing::hand_sim_path(), dir_.path(), flags);
    port_ = sim_->first_line();
    ASSERT_FALSE(port_.empty()) << "the simulator published no port";
  }

  // A sequence file in the test's directory.
  std::string sequence(const std::string& text) {
    const auto path = dir_.path() / "moves.txt";
    std::ofstream(path) << text;
    return path.string();
  }

  CtlProcess& start_ctl(std::vector<std::string> args,
                        const std::filesystem::path& input = "/dev/null") {
    args.insert(args.begin(), {"-p", port_});
    ctl_.emplace(quenvaro::testing::hand_ctl_path(), dir_.path(), args, input);
    return *ctl_;
  }

  // Runs hand_ctl to its end; its exit code.
  std::optional<int> ctl(std::vector<std::string> args) {
    return start_ctl(std::move(args)).wait();
  }

  // What the board received, once it has ended.
  Lines received() {
    sim_->stop(SIGTERM);
    return read_lines(record_);
  }

  TempDir dir_;
  std::filesystem::path record_ = dir_.path() / "received.txt";
  std::optional<SimProcess> sim_;
  std::optional<CtlProcess> ctl_;
  std::string port_;
};

TEST_F(HandCtlAgainstSim, AGestureDoneAsAskedIsExitZero) {
  start_sim();
  EXPECT_EQ(ctl({"石头", "--wait", "done"}), 0) << ctl_->err();
  const std::string out = ctl_->out();
  EXPECT_TRUE(contains(out, "已连接 " + port_)) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] 发送: AA 01 00 01)")))
      << out;
  EXPECT_TRUE(contains(out, "响应: cmd=0x01 status=完成")) << out;
  EXPECT_EQ(after_probe(received()), (Lines{"AA 01 00 01"}));
}

TEST_F(HandCtlAgainstSim, JsonQuietAndTrace) {
  start_sim();
  EXPECT_EQ(ctl({"side", "left", "--json"}), 0) << ctl_->err();
  const std::string out = ctl_->out();
  EXPECT_TRUE(contains(out, R"("kind":"tx","bytes":"AA F1 01 02 F2","cmd":241,"name":"set_side"})"))
      << out;
  EXPECT_TRUE(contains(out, R"("kind":"rx","bytes":"BB F1 00 F1","cmd":241,"name":"set_side",)"
                            R"("status":0,"status_name":"OK","valid":true})"))
      << out;
  EXPECT_TRUE(contains(out, R"("kind":"exit","code":0,"meaning":"done as asked"})")) << out;

  // Quiet prints nothing but errors; the trace still gets every event.
  const auto trace = dir_.path() / "trace.jsonl";
  EXPECT_EQ(ctl({"-q", "side", "right", "--trace", trace.string()}), 0) << ctl_->err();
  EXPECT_EQ(ctl_->out(), "");
  const Lines traced = read_lines(trace);
  EXPECT_TRUE(std::any_of(traced.begin(), traced.end(), [](const std::string& line) {
    return contains(line, R"("kind":"tx","bytes":"AA F1 01 01 F1")");
  }));
}

TEST_F(HandCtlAgainstSim, ASilentBoardIsExitFourAfterTheProbe) {
  start_sim({"--silent"});
  EXPECT_EQ(ctl({"rock"}), 4);
  EXPECT_TRUE(contains(ctl_->err(), port_)) << ctl_->err();
  // Only the probe's nops, sent again while nothing answered; never the rock.
  // (A silent board records nothing: its log is hand_ctl's own.)
  const std::string out = ctl_->out();
  std::size_t nops = 0;
  for (std::size_t at = 0; (at = out.find("发送: AA 00 00 00", at)) != std::string::npos; ++at) {
    ++nops;
  }
  EXPECT_GE(nops, 2u) << out;
  EXPECT_FALSE(contains(out, "AA 01 00 01")) << out;
}

TEST_F(HandCtlAgainstSim, ARefusalIsExitFiveAndNamed) {
  start_sim();
  // repeat before any gesture: the board has nothing to repeat.
  EXPECT_EQ(ctl({"repeat"}), 5);
  EXPECT_TRUE(contains(ctl_->err(), "参数错误")) << ctl_->err();
}

// The hand would go on moving past the deadline: it is stopped first.
TEST_F(HandCtlAgainstSim, NoDoneInTimeIsExitSixAfterTheStop) {
  start_sim();
  EXPECT_EQ(ctl({"rock", "--wait", "done", "--timeout", "20ms"}), 6) << ctl_->err();
  EXPECT_TRUE(contains(ctl_->err(), "no 完成 in time")) << ctl_->err();
  EXPECT_EQ(after_probe(received()), (Lines{"AA 01 00 01", STOP}));
}

TEST_F(HandCtlAgainstSim, DamagedResponsesPointAtTheBaudRateNotThePower) {
  start_sim({"--corrupt"});
  EXPECT_EQ(ctl({"rock"}), 4);
  const std::string err = ctl_->err();
  EXPECT_TRUE(contains(err, "damaged responses came (响应校验错误)")) << err;
  EXPECT_TRUE(contains(err, "115200 baud")) << err;
  EXPECT_FALSE(contains(err, "power")) << err;
}

// Lockstep: the frame after an unanswered one never goes.
TEST_F(HandCtlAgainstSim, ABoardGoneSilentGetsNoFrameAfterTheUnansweredOne) {
  start_sim();
  std::string moves =
      "loop 500\nangles 10 20 30 40 50 60 70 80\nangles 90 90 90 90 90 90 90 90\nend\n";
  CtlProcess& run = start_ctl({"run", sequence(moves), "--json"});
  eventually([&] { return read_lines(record_).size() >= 20; }, 20s);
  sim_->signal(SIGUSR1);  // 不应答
  EXPECT_EQ(run.wait(), 4) << run.err();
  EXPECT_TRUE(contains(run.err(), "未收到响应")) << run.err();
  const std::string out = run.out();
  const std::size_t last_answer = out.rfind(R"("kind":"rx")");
  ASSERT_NE(last_answer, std::string::npos) << out;
  std::size_t sent_after = 0;
  for (std::size_t at = last_answer; (at = out.find(R"("kind":"tx")", at)) != std::string::npos;
       ++at) {
    ++sent_after;
  }
  EXPECT_EQ(sent_after, 1u) << out.substr(last_answer);
}

TEST_F(HandCtlAgainstSim, AHangUpIsExitSeven) {
  start_sim({"--hang-up-after", "200"});
  EXPECT_EQ(ctl({"run", sequence("nop\nsleep 5s\nnop\n")}), 7) << ctl_->err();
  EXPECT_TRUE(contains(ctl_->err(), "连接中断")) << ctl_->err();
}

TEST_F(HandCtlAgainstSim, MistakesOpenNothing) {
  start_sim();
  EXPECT_EQ(ctl({"angles", "1", "2", "3"}), 2);
  EXPECT_EQ(ctl({"finger", "index", "--bend", "71"}), 2);
  EXPECT_EQ(ctl({"run", sequence("rock\nwait done\nwave\n")}), 2);
  EXPECT_TRUE(contains(ctl_->err(), "moves.txt:3: ")) << ctl_->err();
  EXPECT_EQ(ctl({"--speed", "5", "rock"}), 2);
  EXPECT_EQ(received(), Lines{});
}

TEST_F(HandCtlAgainstSim, APortThatCannotBeOpenedIsExitThreeWithTheReason) {
  port_ = (dir_.path() / "ttyUSB9").string();
  EXPECT_EQ(ctl({"rock"}), 3);
  EXPECT_TRUE(contains(ctl_->err(), "连接失败: " + port_ + ": ")) << ctl_->err();
}

// A script has no 刷新 to press: the reason alone, without the console's advice.
TEST_F(HandCtlAgainstSim, ASimulatorThatHasEndedIsNamedSo) {
  start_sim();
  sim_->stop(SIGKILL);
  EXPECT_EQ(ctl({"rock"}), 3);
  EXPECT_TRUE(contains(ctl_->err(), "连接失败: " + port_ + ": 模拟控制板已不在运行\n"))
      << ctl_->err();
}

TEST_F(HandCtlAgainstSim, SigintMakesTheStopTheNextFrame) {
  start_sim();
  std::string moves = "loop 300\n";
  moves += "angles 10 20 30 40 50 60 70 80\nangles 170 160 150 140 130 120 110 100\n";
  moves += "end\n";
  const std::string file = sequence(moves);
  ASSERT_EQ(ctl({"run", file, "--dry-run", "--json"}), 0);
  Lines planned;
  const std::regex bytes(R"re("bytes":"([0-9A-F ]+)")re");
  const std::string plan_text = ctl_->out();
  for (std::sregex_iterator m(plan_text.begin(), plan_text.end(), bytes), end; m != end; ++m) {
    planned.push_back((*m)[1]);
  }
  ASSERT_EQ(planned.size(), 601u);  // the probe's nop and the 600 moves

  CtlProcess& run = start_ctl({"run", file});
  // Well into the moves: 600 of them take at least 6 s.
  eventually([&] { return read_lines(record_).size() >= 30; }, 20s);
  run.signal(SIGINT);
  EXPECT_EQ(run.wait(), 130) << run.err();

  // The moves written so far, in order, then the stop, and nothing after it.
  const Lines frames = after_probe(received());
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames.back(), STOP);
  const Lines moves_sent(frames.begin(), frames.end() - 1);
  ASSERT_LT(moves_sent.size(), 600u);
  EXPECT_TRUE(std::equal(moves_sent.begin(), moves_sent.end(), planned.begin() + 1));
}

// A reader that goes away mid-run (`| head`) is a signal: the stop, then 141.
TEST_F(HandCtlAgainstSim, AClosedStandardOutputStopsTheHand) {
  start_sim();
  const std::string file = sequence("loop 300\nangles 10 20 30 40 50 60 70 80\nnop\nend\n");
  ctl_.emplace("/bin/bash", dir_.path(),
               std::vector<std::string>{
                   "-c", R"("$0" -p "$1" run "$2" | head -n 6 >/dev/null; exit "${PIPESTATUS[0]}")",
                   quenvaro::testing::hand_ctl_path(), port_, file});
  EXPECT_EQ(ctl_->wait(), 141) << ctl_->err();
  EXPECT_EQ(ctl_->err(), "hand_ctl: standard output was closed\n");
  const Lines frames = after_probe(received());
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), STOP);
  EXPECT_LT(frames.size(), 20u);
}

// Nothing was commanded yet: nothing to stop, and no waiting for the probe.
TEST_F(HandCtlAgainstSim, ASignalDuringTheProbeEndsAtOnceAndSendsNothingMore) {
  start_sim({"--silent"});
  CtlProcess& run = start_ctl({"rock"});
  eventually([&] { return contains(run.out(), "发送: " + NOP); }, 20s);
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait(), 128 + SIGTERM) << run.err();
  EXPECT_FALSE(contains(run.out(), "发送: " + STOP)) << run.out();
  EXPECT_FALSE(contains(run.out(), "AA 01 00 01")) << run.out();
}

TEST_F(HandCtlAgainstSim, DryRunPlansTheBytesARunWrites) {
  start_sim();
  const std::string file = sequence(
      "# every kind of command\n"
      "side left\n"
      "finger index --bend 30\n"
      "sleep 50ms\n"
      "angles 10 20 30 40 50 60 70 80\n"
      "finger ring --swing 100\n"
      "wait ok\n"
      "loop 2\n"
      "  finger middle --bend -20 --swing 70\n"
      "  nop\n"
      "end\n"
      "paper\n"
      "wait done\n"
      "stop\n");
  ASSERT_EQ(ctl({"run", file, "--dry-run"}), 0);
  Lines planned;
  std::istringstream plan(ctl_->out());
  const std::regex frame(R"(^\s*[0-9.]+ s  ((?:[0-9A-F]{2} ?)+?)  )");
  for (std::string line; std::getline(plan, line);) {
    std::smatch m;
    if (std::regex_search(line, m, frame)) planned.push_back(m[1]);
  }
  ASSERT_EQ(planned.size(), 11u) << ctl_->out();

  EXPECT_EQ(ctl({"run", file}), 0) << ctl_->err();
  EXPECT_EQ(after_probe(received()), after_probe(planned));
}

// The "code" of each result object in the session's output, in order.
std::vector<int> result_codes(const std::string& out) {
  std::vector<int> codes;
  const std::regex result(R"re("kind":"result","result":"(?:ok|failed)","code":(\d+),)re");
  for (std::sregex_iterator m(out.begin(), out.end(), result), end; m != end; ++m) {
    codes.push_back(std::stoi((*m)[1]));
  }
  return codes;
}

TEST_F(HandCtlAgainstSim, ASessionAnswersEachRequestAndGoesOnAfterAMistake) {
  start_sim();
  const auto requests = dir_.path() / "requests.jsonl";
  std::ofstream(requests) << R"({"cmd":"repeat"})"
                             "\n"
                          << R"({"cmd":"gesture","name":"rock","wait":"done","timeout":"5s"})"
                             "\n"
                          << "{\"cmd\":\"rock\"\n"
                          << "\n"
                          << R"({"cmd":"finger","finger":"index","bend":30})"
                             "\n"
                          << R"({"cmd":"side","side":"left","wait":"none"})";  // no newline
  EXPECT_EQ(start_ctl({"session"}, requests).wait(), 0) << ctl_->err();
  const std::string out = ctl_->out();
  // The probe, the refused repeat, the rock done, the malformed line, the
  // finger, the side; the blank line gets nothing.
  EXPECT_EQ(result_codes(out), (std::vector<int>{0, 5, 0, 2, 0, 0})) << out;
  EXPECT_TRUE(contains(out, R"("status_name":"完成")")) << out;
  EXPECT_TRUE(contains(out, R"("code":2,"meaning":"usage: )")) << out;
  EXPECT_TRUE(contains(out, R"("line":6})")) << out;
  EXPECT_TRUE(contains(out, R"("kind":"exit","code":0,"meaning":"done as asked"})")) << out;
  EXPECT_TRUE(contains(ctl_->err(), "line 3: not a command object")) << ctl_->err();
  // The frames the one-shot commands send, the side written before the end.
  EXPECT_EQ(after_probe(received()),
            (Lines{"AA FE 00 FE", "AA 01 00 01", "AA F0 08 78 3C 5A 5A 5A 5A 5A 5A BC",
                   "AA F1 01 02 F2"}));
}

TEST_F(HandCtlAgainstSim, ASignalStopsTheHandWhileTheSessionWaitsForInput) {
  start_sim();
  const auto fifo = dir_.path() / "requests.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing, so that the session sees no end of its input.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  CtlProcess& session = start_ctl({"session"}, fifo);
  const std::string rock = R"({"cmd":"gesture","name":"rock"})"
                           "\n";
  ASSERT_EQ(::write(writer, rock.data(), rock.size()), static_cast<ssize_t>(rock.size()));
  eventually([&] { return result_codes(session.out()).size() >= 2; }, 20s);
  session.signal(SIGINT);
  EXPECT_EQ(session.wait(), 130) << session.err();
  ::close(writer);
  EXPECT_EQ(after_probe(received()), (Lines{"AA 01 00 01", STOP}));
}

}  // namespace
