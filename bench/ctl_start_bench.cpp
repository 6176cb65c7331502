// One gesture answered, process start to exit: `hand_ctl -p PORT -q rock`
// beside the floor, a bare C program doing the same work (bare_gesture.c:
// open, a nop answered, the 10 ms between frames, the gesture answered), and
// the pyserial script an integrator would write for the job
// (pyserial_gesture.py), against the headless simulator. The three run in
// turn, so that all see the same load; ratios are taken run by run. Then
// the same one-shot with -p rfc2217://… through ser2net on loopback
// (connect, negotiation and a clean close), beside the direct pty in turn.
// A stop (not timed) follows each run: the board refuses a gesture as busy
// while the one before still moves.
// Usage: ctl_start_bench [pairs] (default 20)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "figures.h"
#include "support/built_programs.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "timed_child.h"

namespace quenvaro::bench {
namespace {

// `hand_ctl -p URL rock` through ser2net beside the direct pty, in turn.
// ser2net turns a client away while it still closes the device after the
// last one, so each stop is asked again until it goes through.
void network_one_shot(const std::string& port, int runs) {
  const testing::TempDir dir;
  const testing::Ser2netProcess ser2net(dir.path(), port);
  const std::string url = ser2net.rfc2217_url();
  const std::vector<std::string> direct = {testing::hand_ctl_path(), "-p", port, "-q", "rock"};
  const std::vector<std::string> network = {testing::hand_ctl_path(), "-p", url, "-q", "rock"};
  const auto stopped = [](const std::string& where) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      if (run_timed({testing::hand_ctl_path(), "-p", where, "-q", "stop"}).exit_code == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  std::vector<double> direct_ms, network_ms, ratio;
  for (int i = 0; i < runs + 1; ++i) {  // the first of each unmeasured
    const ChildRun d = run_timed(direct);
    stopped(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // ser2net lets go
    const ChildRun n = run_timed(network);
    stopped(url);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (i == 0 || d.exit_code != 0 || n.exit_code != 0) continue;
    direct_ms.push_back(d.wall_ms);
    network_ms.push_back(n.wall_ms);
    ratio.push_back(n.wall_ms / d.wall_ms);
  }
  print_figure("gesture_start_to_exit_hand_ctl_direct_pty", direct_ms, "ms", "runs");
  print_figure("gesture_start_to_exit_hand_ctl_rfc2217", network_ms, "ms", "runs");
  print_figure("gesture_start_to_exit_rfc2217_over_direct", ratio, "x (median of pairs)", "pairs");
}

int run(int pairs) {
  const testing::TempDir runtime;
  testing::SimProcess sim(testing::hand_sim_path(), runtime.path(), {});
  const std::string port = sim.first_line();
  if (port.empty()) {
    std::fprintf(stderr, "ctl_start_bench: the simulator published no port\n");
    return 1;
  }
  const std::vector<std::string> ctl = {testing::hand_ctl_path(), "-p", port, "-q", "rock"};
  const std::vector<std::string> bare = {BARE_GESTURE_PATH, port};
  const std::vector<std::string> script = {PYTHON_PATH, PYSERIAL_GESTURE_PATH, port};
  const std::vector<std::string> stop = {testing::hand_ctl_path(), "-p", port, "-q", "stop"};
  const auto timed_then_stop = [&stop](const std::vector<std::string>& words) {
    const ChildRun timed = run_timed(words);
    run_timed(stop);
    return timed;
  };
  // One of each first, unmeasured: the page cache holds both programs after it.
  for (const auto& words : {ctl, bare, script}) {
    if (const ChildRun r = timed_then_stop(words); r.exit_code != 0) {
      std::fprintf(stderr, "ctl_start_bench: %s ended with %d\n", words[1].c_str(), r.exit_code);
      return 1;
    }
  }
  std::vector<double> ctl_ms, bare_ms, script_ms, ratio, over_bare, ctl_cpu, bare_cpu, script_cpu;
  for (int i = 0; i < pairs; ++i) {
    const ChildRun c = timed_then_stop(ctl);
    const ChildRun b = timed_then_stop(bare);
    const ChildRun s = timed_then_stop(script);
    if (c.exit_code != 0 || b.exit_code != 0 || s.exit_code != 0) {
      std::fprintf(stderr, "ctl_start_bench: a run failed (hand_ctl %d, C %d, pyserial %d)\n",
                   c.exit_code, b.exit_code, s.exit_code);
      continue;
    }
    ctl_ms.push_back(c.wall_ms);
    bare_ms.push_back(b.wall_ms);
    script_ms.push_back(s.wall_ms);
    ratio.push_back(c.wall_ms / s.wall_ms);
    over_bare.push_back(c.wall_ms / b.wall_ms);
    ctl_cpu.push_back(c.cpu_ms);
    bare_cpu.push_back(b.cpu_ms);
    script_cpu.push_back(s.cpu_ms);
  }
  print_figure("gesture_start_to_exit_hand_ctl", ctl_ms, "ms", "runs");
  print_figure("gesture_start_to_exit_bare_c", bare_ms, "ms", "runs");
  print_figure("gesture_start_to_exit_pyserial", script_ms, "ms", "runs");
  print_figure("gesture_start_to_exit_hand_ctl_over_bare_c", over_bare, "x (median of runs)",
               "runs");
  print_figure("gesture_start_to_exit_hand_ctl_over_pyserial", ratio, "x (median of pairs)",
               "pairs");
  print_figure("gesture_cpu_hand_ctl", ctl_cpu, "ms", "runs");
  print_figure("gesture_cpu_bare_c", bare_cpu, "ms", "runs");
  print_figure("gesture_cpu_pyserial", script_cpu, "ms", "runs");
  network_one_shot(port, pairs);
  return 0;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  try {
    return quenvaro::bench::run(argc > 1 ? std::atoi(argv[1]) : 20);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ctl_start_bench: %s\n", e.what());
    return 1;
  }
}
