// A 1,000-step `hand_ctl run` at 100 steps/s beside the pyserial script an
// integrator would write for it (pyserial_steps.py: write, then
// time.sleep), on the same sequence file: each direct frame's time on the
// wire against its plan (the time `hand_ctl run --dry-run` gives it, from
// the first frame on), as p50/p99/max deviation; each interval between two
// frames against its planned one, the same way; and the CPU each process
// used. A late frame makes every later one late against the plan (a sleep
// counts from the frame before on the wire), not its interval. A thread of this program plays the
// board on a pseudo-terminal and answers every frame. The two take turns, run by run. Usage:
// ctl_run_bench [runs] (default 3)
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "figures.h"
#include "support/built_programs.h"
#include "support/temp_dir.h"
#include "timed_child.h"
#include "wire_watch.h"

namespace quenvaro::bench {
namespace {

constexpr int STEPS = 1000;
constexpr std::uint8_t DIRECT = 0xF0;

// A sweep of every servo, one pose every 10 ms.
void write_steps(const std::filesystem::path& file) {
  std::ofstream out(file);
  out << "# 1000 poses at 100 steps/s\n";
  for (int i = 0; i < STEPS; ++i) {
    out << "angles";
    for (int servo = 0; servo < 8; ++servo) out << ' ' << 60 + (i * 3 + servo * 7) % 61;
    out << "\nsleep 10ms\n";
  }
}

// Each direct frame's planned time in ms after the first, from the dry run's
// "   0.010 s  AA F0 08 …" lines.
std::vector<double> planned_ms(const std::filesystem::path& file) {
  const std::string command =
      quenvaro::testing::hand_ctl_path() + " run " + file.string() + " --dry-run";
  std::FILE* dry = ::popen(command.c_str(), "r");
  std::vector<double> at;
  if (dry == nullptr) return at;
  std::array<char, 256> line{};
  while (std::fgets(line.data(), line.size(), dry) != nullptr) {
    double seconds = 0;
    std::array<char, 8> header{};
    if (std::sscanf(line.data(), "%lf s AA %2s", &seconds, header.data()) == 2 &&
        std::string(header.data()) == "F0") {
      at.push_back(seconds * 1000);
    }
  }
  ::pclose(dry);
  return at;
}

// p50, p99 and max of one run's deviations, each figure over the runs.
struct Spread {
  std::vector<double> p50, p99, max;
  void add(const std::vector<double>& deviation) {
    p50.push_back(percentile(deviation, 0.5));
    p99.push_back(percentile(deviation, 0.99));
    max.push_back(percentile(deviation, 1.0));
  }
  void print(const std::string& prefix) const {
    print_figure(prefix + "_p50", p50, "ms");
    print_figure(prefix + "_p99", p99, "ms");
    print_figure(prefix + "_max", max, "ms");
  }
};

struct Figures {
  Spread from_plan, interval;
  std::vector<double> cpu;
};

// A program's words for playing the file on a port.
using Words = std::function<std::vector<std::string>(const std::string& port)>;

// Runs the program against a fresh board and adds its figures.
bool measure(const Words& words, const std::vector<double>& plan, Figures& figures) {
  testing::PtyPair board;
  std::vector<WireWatch::Frame> frames;
  ChildRun run;
  {
    const WireWatch wire(board, WireWatch::Answer::Ok);
    run = run_timed(words(board.slave_path()));
    frames = wire.seen();
  }
  std::erase_if(frames, [](const WireWatch::Frame& f) { return f.id != DIRECT; });
  if (run.exit_code != 0 || frames.size() != plan.size()) {
    std::fprintf(stderr, "ctl_run_bench: %s ended with %d after %zu of %zu frames\n",
                 words("PORT")[0].c_str(), run.exit_code, frames.size(), plan.size());
    return false;
  }
  const auto ms_between = [&frames](std::size_t a, std::size_t b) {
    return std::chrono::duration<double, std::milli>(frames[b].at - frames[a].at).count();
  };
  std::vector<double> from_plan, interval;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    from_plan.push_back(std::abs(ms_between(0, i) - plan[i]));
    if (i > 0) interval.push_back(std::abs(ms_between(i - 1, i) - (plan[i] - plan[i - 1])));
  }
  figures.from_plan.add(from_plan);
  figures.interval.add(interval);
  figures.cpu.push_back(run.cpu_ms);
  return true;
}

}  // namespace
}  // namespace quenvaro::bench

// A failed start ends the measurement with the exception's message.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  using namespace quenvaro::bench;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const quenvaro::testing::TempDir dir;
  const auto steps = dir.path() / "steps.txt";
  write_steps(steps);
  const std::vector<double> plan = planned_ms(steps);
  if (plan.size() != STEPS) {
    std::fprintf(stderr, "ctl_run_bench: the dry run planned %zu frames\n", plan.size());
    return 1;
  }
  const std::map<std::string, Words> tools = {
      {"hand_ctl",
       [&](const std::string& port) {
         return std::vector<std::string>{
             quenvaro::testing::hand_ctl_path(), "-q", "-p", port, "run", steps.string()};
       }},
      {"pyserial",
       [&](const std::string& port) {
         return std::vector<std::string>{PYTHON_PATH, PYSERIAL_STEPS_PATH, port, steps.string()};
       }},
  };
  std::map<std::string, Figures> figures;
  for (int r = 0; r < runs; ++r) {
    for (const auto& [name, words] : tools) measure(words, plan, figures[name]);
  }
  for (const auto& [name, f] : figures) {
    const std::string prefix = "run_1000_steps_" + name;
    f.from_plan.print(prefix + "_deviation_from_plan");
    f.interval.print(prefix + "_interval_deviation");
    print_figure(prefix + "_cpu", f.cpu, "ms");
  }
  return 0;
}
