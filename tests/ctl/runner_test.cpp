// The run engine on a real session against the headless simulator, for
// what the program's command line cannot reach yet or cannot show: plans
// with file lines and timed moves, the records a long session keeps, a
// signal in the middle of a move. Signals are blocked in this process (the
// runner reads them from a signalfd), so the test raises them at itself.
#include "ctl/runner.h"
#include "support/built_programs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigset_t and kill are POSIX
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ctl/session_loop.h"
#include "ctl/signal_watch.h"
#include "support/eventually.h"
#include "support/sim_process.h"

namespace {

using namespace std::chrono_literals;
using namespace quenvaro::ctl;
using quenvaro::CMD;
using quenvaro::session::JointAngles;
using quenvaro::session::MoveProfile;
using quenvaro::session::Session;
using quenvaro::testing::eventually;
using quenvaro::testing::read_lines;
using quenvaro::testing::SimProcess;
using quenvaro::testing::TempDir;
using Lines = std::vector<std::string>;

const std::string STOP = "AA FF 00 FF";

// What a stream written by the runner holds so far.
class Captured {
 public:
  Captured() : file_(open_memstream(&data_, &size_)) {}
  ~Captured() {
    std::fclose(file_);
    std::free(data_);  // NOLINT(cppcoreguidelines-no-malloc): open_memstream's buffer
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  std::FILE* file() const { return file_; }
  std::string text() const {
    std::fflush(file_);
    return {data_, size_};
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// A simulator, a session on it and a runner.
class Rig {
 public:
  explicit Rig(RunSettings settings = {}) {
    // The simulator takes its signals by handlers: it must not inherit the
    // mask that the last rig's SignalWatch left blocked.
    sigset_t watched;
    sigemptyset(&watched);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&watched, sig);
    pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
    sim_ = std::make_unique<SimProcess>(quenvaro::testing::hand_sim_path(), dir_.path(),
                                        std::vector<std::string>{"--record", record_.string()});
    port_ = sim_->first_line();
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    signals_ = std::make_unique<SignalWatch>();
    session_ = std::make_unique<Session>();
    session_->open(port_);
    runner_ = std::make_unique<Runner>(*session_, out_, *signals_, settings);
  }

  Runner& runner() { return *runner_; }
  Session& session() { return *session_; }
  const std::string& port() const { return port_; }
  std::string err() const { return err_file_.text(); }
  const TempDir& dir() const { return dir_; }
  Lines frames() const { return read_lines(record_); }
  // What the board received after the probe's nops, once it has ended.
  Lines received() {
    session_.reset();
    sim_->stop(SIGTERM);
    Lines all = read_lines(record_);
    all.erase(all.begin(), std::find_if(all.begin(), all.end(),
                                        [](const std::string& f) { return f != "AA 00 00 00"; }));
    return all;
  }

 private:
  TempDir dir_;
  std::filesystem::path record_ = dir_.path() / "received.txt";
  std::unique_ptr<SimProcess> sim_;
  std::string port_;
  Captured out_file_;
  Captured err_file_;
  Output out_{Format::Json, out_file_.file(), err_file_.file()};
  std::unique_ptr<SignalWatch> signals_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Runner> runner_;
};

SendStep command(const std::string& name, std::uint32_t line = 0) {
  return SendStep{*quenvaro::command_id(name), {}, SourceLine{0, line}};
}

TEST(Runner, ErrorsNameTheSequenceLineAndWhyTheBoardRefused) {
  struct Case {
    const char* name;
    Plan plan;
    std::string error;  // after "hand_ctl: "
  };
  const std::vector<std::string> file = {"poses.txt"};
  const std::vector<Case> cases = {
      // Nothing to repeat yet.
      {"refused", Plan{{command("nop", 3), command("repeat", 4)}, file},
       "poses.txt:4: PORT: cmd=0xFE (repeat) refused by the board: 参数错误\n"},
      {"busy after a gesture", Plan{{command("rock", 1), command("paper", 2)}, file},
       "poses.txt:2: PORT: cmd=0x03 (paper) refused by the board: 忙: the board is still moving "
       "(rock); --wait done waits for it\n"},
      // A one-shot has no line to name.
      {"one-shot", Plan{{command("repeat")}, {}},
       "PORT: cmd=0xFE (repeat) refused by the board: 参数错误\n"},
  };
  for (const Case& c : cases) {
    Rig rig;
    EXPECT_EQ(rig.runner().run(c.plan), 5) << c.name;
    std::string error = c.error;
    error.replace(error.find("PORT"), 4, rig.port());
    EXPECT_EQ(rig.err(), "hand_ctl: " + error) << c.name;
  }
}

constexpr JointAngles CENTRE{90, 90, 90, 90, 90, 90, 90, 90};
constexpr JointAngles BENT{40, 140, 90, 90, 90, 90, 90, 90};

// The first two angles of a direct frame, "AA F0 08 A0 A1 ...".
std::pair<int, int> first_angles(const std::string& frame) {
  return {std::stoi(frame.substr(9, 2), nullptr, 16), std::stoi(frame.substr(12, 2), nullptr, 16)};
}

TEST(Runner, AMoveGoesFrameByFrameInLockstepToItsExactTarget) {
  Rig rig;
  const Plan plan{{MoveStep{CENTRE, BENT, 400ms, MoveProfile::Smooth, {}}, command("nop")}, {}};
  EXPECT_EQ(rig.runner().run(plan), 0) << rig.err();
  const Lines frames = rig.received();
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames.back(), "AA 00 00 00");
  EXPECT_EQ(frames[frames.size() - 2],
            quenvaro::hex_bytes(
                quenvaro::build_frame(CMD.at("direct"), quenvaro::session::direct_payload(BENT))));
  // On its way: the moving servos step monotonically, the others stay.
  std::pair<int, int> before{90, 90};
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    ASSERT_EQ(frames[i].substr(0, 8), "AA F0 08") << i;
    EXPECT_EQ(frames[i].substr(15, 17), "5A 5A 5A 5A 5A 5A") << i;
    const auto now = first_angles(frames[i]);
    EXPECT_LT(now.first, before.first) << i;
    EXPECT_GT(now.second, before.second) << i;
    before = now;
  }
}

TEST(Runner, ASignalEndsAMoveAtOnceWithTheStop) {
  Rig rig;
  const Plan plan{
      {MoveStep{CENTRE, {0, 180, 0, 180, 0, 180, 0, 180}, 10s, MoveProfile::Linear, {}}}, {}};
  std::thread interrupt([&rig] {
    eventually([&rig] { return rig.frames().size() >= 10; }, 20s);
    ::kill(::getpid(), SIGINT);
  });
  const int exit_code = rig.runner().run(plan);
  interrupt.join();
  EXPECT_EQ(exit_code, 130);
  const Lines frames = rig.received();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames.back(), STOP);
  // Far from the end of the move: it would have sent some 900 frames.
  EXPECT_LT(frames.size(), 300u);
}

TEST(Runner, ALongSessionKeepsAFewRecordsNotOnePerRequest) {
  Rig rig;
  const auto requests = rig.dir().path() / "requests.jsonl";
  {
    std::ofstream out(requests);
    for (int i = 0; i < 150; ++i) {
      out << R"({"cmd":"angles","angles":[90,90,90,90,90,90,90,)" << i % 180 << "]}\n";
      out << R"({"cmd":"nop","wait":"none"})"
          << "\n";
    }
  }
  const int in = ::open(requests.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(in, 0);
  Output results(Format::Quiet);
  EXPECT_EQ(run_session(rig.runner(), results, {}, in), 0) << rig.err();
  ::close(in);
  EXPECT_GT(rig.session().sent_count(), 300u);  // the requests and the probe
  EXPECT_LE(rig.session().kept(), 3u);
}

}  // namespace
