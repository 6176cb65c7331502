// libquenvaro-hand in figures. One gesture answered, call to return, against
// the headless simulator three ways in turn, so that all see the same load:
// Hand::gesture in this process, a request to a running `hand_ctl session`
// (written to its stdin, until its result line), and a one-shot `hand_ctl
// -q rock` (spawn to exit). A stop (not timed) follows each: the board
// refuses a gesture as busy while the one before still moves. Then a timed
// move of some 1,000 frames through the API to a prompt board on a
// pseudo-terminal (each frame answered at once): the gaps between frames on
// the wire against the link's 10 ms pace.
// Usage: api_bench [runs] (default 20)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <quenvaro/hand.h>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "support/built_programs.h"
#include "support/pty_pair.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "timed_child.h"
#include "wire_watch.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace quenvaro::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `hand_ctl -p PORT session` with its stdin and stdout on pipes.
class SessionChild {
 public:
  explicit SessionChild(const std::string& port) {
    std::array<int, 2> in{};
    std::array<int, 2> out{};
    if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::array<std::string, 5> words{testing::hand_ctl_path(), "-p", port, "--json",
                                           "session"};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, testing::hand_ctl_path().c_str(), &actions, nullptr, argv.data(),
                      environ) != 0) {
      std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    result();  // the probe's
  }
  ~SessionChild() {
    ::close(to_);  // the end of its input ends the session
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(from_);
  }
  SessionChild(const SessionChild&) = delete;
  SessionChild& operator=(const SessionChild&) = delete;

  // Writes one request and reads to its result line.
  void request(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    result();
  }

 private:
  void result() {
    std::array<char, 4096> buffer{};
    for (;;) {
      const auto end = pending_.find('\n');
      if (end != std::string::npos) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (line.find(R"("kind":"result")") != std::string::npos) return;
        continue;
      }
      const ssize_t n = ::read(from_, buffer.data(), buffer.size());
      if (n <= 0) std::abort();
      pending_.append(buffer.data(), static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
};

void gesture_three_ways(int runs) {
  const testing::TempDir dir;
  testing::SimProcess sim(testing::hand_sim_path(), dir.path(), {});
  const std::string port = sim.first_line();
  std::vector<double> api_ms, session_ms, one_shot_ms, session_ratio, one_shot_ratio;
  for (int i = 0; i < runs + 1; ++i) {  // the first unmeasured
    double api = 0;
    {
      quenvaro::Hand hand{port};
      const auto start = Clock::now();
      hand.gesture("rock");
      api = ms_since(start);
      hand.stop();
    }
    double in_session = 0;
    {
      SessionChild session(port);
      const auto start = Clock::now();
      session.request(R"({"cmd":"gesture","name":"rock"})");
      in_session = ms_since(start);
      session.request(R"({"cmd":"stop"})");
    }
    const ChildRun one_shot = run_timed({testing::hand_ctl_path(), "-p", port, "-q", "rock"});
    run_timed({testing::hand_ctl_path(), "-p", port, "-q", "stop"});
    if (i == 0 || one_shot.exit_code != 0) continue;
    api_ms.push_back(api);
    session_ms.push_back(in_session);
    one_shot_ms.push_back(one_shot.wall_ms);
    session_ratio.push_back(in_session / api);
    one_shot_ratio.push_back(one_shot.wall_ms / api);
  }
  print_figure("gesture_call_to_return_api", api_ms, "ms");
  print_figure("gesture_request_to_result_hand_ctl_session", session_ms, "ms");
  print_figure("gesture_start_to_exit_hand_ctl_one_shot", one_shot_ms, "ms");
  print_figure("session_over_api", session_ratio, "x (median of runs)");
  print_figure("one_shot_over_api", one_shot_ratio, "x (median of runs)");
}

void long_move() {
  testing::PtyPair pty;
  WireWatch board(pty, WireWatch::Answer::Ok);
  quenvaro::Hand hand{pty.slave_path()};
  hand.angles({0, 0, 0, 0, 0, 0, 0, 0});
  // Servos at slightly different speeds, so that nearly every pace of the
  // link has a change: some 1,000 frames.
  const std::size_t before = board.frames();
  hand.move({180, 179, 178, 177, 176, 175, 174, 173}, 16s, quenvaro::Profile::Linear);
  const std::vector<WireWatch::Frame> seen = board.seen();
  std::vector<double> gaps;
  std::vector<double> deviation;
  for (std::size_t i = before + 1; i < seen.size(); ++i) {
    const double gap =
        std::chrono::duration<double, std::milli>(seen[i].at - seen[i - 1].at).count();
    gaps.push_back(gap);
    deviation.push_back(std::abs(gap - 10.0));
  }
  std::printf("long_move_frames: %zu frames over 16 s\n", gaps.size() + 1);
  print_figure("long_move_frame_gap", gaps, "ms", "gaps");
  print_figure("long_move_frame_gap_deviation_from_10ms", deviation, "ms", "gaps");
  std::printf("long_move_frame_gap_deviation_p99: %.3f ms\n", percentile(deviation, 0.99));
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  try {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    quenvaro::bench::gesture_three_ways(runs);
    quenvaro::bench::long_move();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "api_bench: %s\n", e.what());
    return 1;
  }
}
