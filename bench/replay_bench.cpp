// Teach and replay, in figures:
// - move_frame_deviation: a 3 s smooth move and a 3 s linear one back, run
//   by `hand_ctl run` on hand_sim; each direct frame's write against its
//   time in `--dry-run` (the move's own plan, from the frame it starts at),
//   frame by frame, p50/p99/max; each interval against its planned one;
//   the targets' frames. The link's 10 ms pace is the floor of the
//   interval, so a frame's lateness carries to the next until the target.
// - round_trip: a nop and its 4 bytes back between a client and a board on
//   a pseudo-terminal, directly, through `hand_ctl record`, and through
//   `hand_ctl bridge` to ser2net over loopback (what a remote hand costs
//   beside it), p50/p99.
// - a 10 s drag of all eight servos (a frame every 10 ms) through the
//   recorder: the lines it wrote per second, then the file replayed on
//   hand_sim: the largest angle error of a replayed frame against the
//   recorded path at the same time, the keyframes' worst lateness against
//   the file's times, and the replay's length against the recording's.
// Usage: replay_bench [runs] (default 3)
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "figures.h"
#include "support/bridge_output.h"
#include "support/built_programs.h"
#include "support/ctl_process.h"
#include "support/pty_pair.h"
#include "support/recorded_path.h"
#include "support/scripted_console.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace quenvaro::bench {
namespace {

using namespace std::chrono_literals;
using testing::Ms;
using testing::TimedFrame;
using Clock = std::chrono::steady_clock;

constexpr int ROUND_TRIPS = 500;

// `hand_ctl run FILE ARGS` as a child; its stdout.
std::string run_ctl(const testing::TempDir& dir, const std::vector<std::string>& args) {
  testing::CtlProcess ctl(testing::hand_ctl_path(), dir.path(), args);
  if (ctl.wait(120s) != 0) std::fprintf(stderr, "replay_bench: hand_ctl: %s\n", ctl.err().c_str());
  return ctl.out();
}

struct Planned {
  double at;  // ms
  std::string angles;
  bool target;  // a move's last frame
};

// The dry run's direct frames.
std::vector<Planned> planned(const testing::TempDir& dir, const std::string& file) {
  std::vector<Planned> frames;
  const std::regex line(R"(\s*([0-9.]+) s  AA F0 08((?: [0-9A-F]{2}){8}) [0-9A-F]{2}  (.*))");
  std::istringstream out(run_ctl(dir, {"run", file, "--dry-run"}));
  for (std::string text; std::getline(out, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    frames.push_back(
        {std::stod(m[1]) * 1000, testing::angles_text(m[2].str()), m[3] == "move, at its target"});
  }
  return frames;
}

// |write - plan| of each direct frame of a run of `file` on a fresh board.
struct MoveFigures {
  std::vector<double> deviation;  // |write - plan|, ms
  std::vector<double> interval;   // each interval over the planned one, ms
  std::vector<double> target;     // |write - plan| of the targets' frames, ms
};

// A run of `file` on a fresh board against its dry run, frame by frame (or,
// when the link dropped frames, each by its angles: within a pace of its
// slot where the angles change slowly).
MoveFigures move_deviation(const testing::TempDir& dir, const std::string& file) {
  testing::SimProcess sim(testing::hand_sim_path(), dir.path(), {"--headless"});
  const std::string board = sim.first_line();
  const auto plan = planned(dir, file);
  const auto run =
      testing::actions(testing::written(run_ctl(dir, {"run", file, "-p", board, "--json"})));
  if (run.size() != plan.size())
    std::fprintf(stderr, "replay_bench: %zu frames run, %zu planned\n", run.size(), plan.size());
  MoveFigures figures;
  std::size_t p = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run.size() != plan.size()) {
      while (p < plan.size() && plan[p].angles != testing::angles_text(run[i])) ++p;
      if (p == plan.size()) break;
    } else {
      p = i;
    }
    const double late = std::abs(run[i].at.count() - (plan[p].at - plan.front().at));
    figures.deviation.push_back(late);
    if (plan[p].target) figures.target.push_back(late);
    if (i > 0 && p > 0 && run.size() == plan.size())
      figures.interval.push_back((run[i].at - run[i - 1].at).count() -
                                 (plan[p].at - plan[p - 1].at));
  }
  return figures;
}

// A client's end of `path`, raw.
int open_raw(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fd;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

bool read_all(int fd, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return false;
    std::array<std::uint8_t, 64> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), count - got));
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// A nop written on `path` to its 4 bytes back from `board`, each in ms.
std::vector<double> round_trips(testing::PtyPair& board, const std::string& path) {
  std::vector<double> ms;
  const int fd = open_raw(path);
  if (fd < 0) return ms;
  const Bytes nop = build_frame(CMD.at("nop"));
  for (int i = 0; i < ROUND_TRIPS; ++i) {
    const auto start = Clock::now();
    if (::write(fd, nop.data(), nop.size()) != static_cast<ssize_t>(nop.size())) break;
    const Bytes got = board.read(nop.size(), 2s);
    if (got.size() != nop.size()) break;
    board.write(got);
    if (!read_all(fd, nop.size())) break;
    ms.push_back(Ms(Clock::now() - start).count());
  }
  ::close(fd);
  return ms;
}

// Through a child that publishes a pty (`record` or `bridge`) for the client.
std::vector<double> round_trips_through(testing::PtyPair& board, const testing::TempDir& dir,
                                        const std::vector<std::string>& args) {
  testing::CtlProcess relay(testing::hand_ctl_path(), dir.path(), args);
  const std::string path = testing::published_path(relay, 1);
  if (path.empty()) {
    std::fprintf(stderr, "replay_bench: nothing published: %s\n", relay.err().c_str());
    return {};
  }
  std::vector<double> ms = round_trips(board, path);
  relay.signal(SIGTERM);
  relay.wait();
  return ms;
}

struct DragFigures {
  double lines_per_s = 0;
  double angle_error = 0;  // degrees
  double key_late = 0;     // ms, the worst keyframe against the file
  double length_diff = 0;  // ms, replay minus recording
};

DragFigures drag(const testing::TempDir& dir, int run) {
  const auto file = dir.path() / ("drag-" + std::to_string(run) + ".txt");
  DragFigures figures;
  std::vector<testing::TimedBytes> sent;
  {
    testing::SimProcess sim(testing::hand_sim_path(), dir.path(), {"--headless"});
    const std::string board = sim.first_line();
    testing::CtlProcess recorder(testing::hand_ctl_path(), dir.path(),
                                 {"record", file.string(), "-p", board});
    const std::string path = testing::published_path(recorder, 1);
    {
      testing::ScriptedConsole console(path);
      console.send(build_frame(CMD.at("nop")));
      console.take_for(200ms);
      auto next = Clock::now();
      for (int i = 0; i < 1000; ++i) {  // 10 s, a frame every 10 ms
        console.take_until(next);
        Bytes angles;
        for (int servo = 0; servo < 8; ++servo) {
          const double period = 2.0 + 0.3 * servo;  // seconds
          angles.push_back(static_cast<std::uint8_t>(
              std::lround(90 + 60 * std::sin(2 * M_PI * i / 100.0 / period))));
        }
        console.send(build_frame(CMD.at("direct"), angles));
        next += 10ms;
      }
      console.take_for(100ms);
      for (const auto& s : console.sent()) sent.emplace_back(s.at, s.frame);
    }
    recorder.signal(SIGINT);
    recorder.wait();
  }
  const std::vector<std::string> lines = testing::read_lines(file);
  const std::vector<TimedFrame> recorded = testing::actions(sent);
  figures.lines_per_s = static_cast<double>(lines.size() - 1) /
                        (recorded.back().at - recorded.front().at).count() * 1000;

  testing::SimProcess sim(testing::hand_sim_path(), dir.path(), {"--headless"});
  const std::string board = sim.first_line();
  const auto replayed = testing::actions(
      testing::written(run_ctl(dir, {"run", file.string(), "-p", board, "--json"})));
  for (const TimedFrame& f : replayed) {
    for (std::size_t servo = 0; servo < 8; ++servo) {
      figures.angle_error = std::max(
          figures.angle_error, std::abs(f.angle(servo) - testing::path_at(recorded, servo, f.at)));
    }
  }
  // The keyframes at the file's times, found in the replay in order.
  const auto plan = planned(dir, file.string());
  std::size_t p = 0;
  for (const TimedFrame& f : replayed) {
    const std::string angles = testing::angles_text(f);
    std::size_t q = p;
    while (q < plan.size() && plan[q].angles != angles) ++q;
    if (q == plan.size()) continue;
    p = q + 1;
    if (plan[q].target)
      figures.key_late = std::max(figures.key_late, std::abs(f.at.count() - plan[q].at));
  }
  figures.length_diff = replayed.back().at.count() - recorded.back().at.count();
  return figures;
}

int run(int runs) {
  const testing::TempDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)

  const auto moves = dir.path() / "moves.txt";
  std::ofstream(moves) << "angles 0 180 0 180 0 180 0 180\n"
                          "move 180 0 180 0 180 0 180 0 over 3000ms smooth\n"
                          "move 0 180 0 180 0 180 0 180 over 3000ms linear\n";
  std::vector<double> p50, p99, max, interval50, interval99, target;
  for (int r = 0; r < runs; ++r) {
    const MoveFigures m = move_deviation(dir, moves.string());
    p50.push_back(percentile(m.deviation, 0.5));
    p99.push_back(percentile(m.deviation, 0.99));
    max.push_back(percentile(m.deviation, 1.0));
    interval50.push_back(percentile(m.interval, 0.5));
    interval99.push_back(percentile(m.interval, 0.99));
    target.push_back(percentile(m.target, 1.0));
  }
  print_figure("move_frame_deviation_p50", p50, "ms");
  print_figure("move_frame_deviation_p99", p99, "ms");
  print_figure("move_frame_deviation_max", max, "ms");
  print_figure("move_frame_interval_over_plan_p50", interval50, "ms");
  print_figure("move_frame_interval_over_plan_p99", interval99, "ms");
  print_figure("move_target_frame_deviation_max", target, "ms");

  struct Path {
    std::string name;
    std::vector<double> p50{}, p99{}, added{};
  };
  std::vector<Path> paths = {{"direct_pty"}, {"record"}, {"bridge_ser2net_raw"}};
  for (int r = 0; r < runs; ++r) {
    testing::PtyPair board;
    const std::vector<double> direct = round_trips(board, board.slave_path());
    const auto file = dir.path() / ("latency-" + std::to_string(r) + ".txt");
    const std::vector<double> recorded =
        round_trips_through(board, dir, {"record", file.string(), "-p", board.slave_path()});
    const testing::TempDir served;
    const testing::Ser2netProcess ser2net(served.path(), board.slave_path());
    const std::vector<double> bridged =
        round_trips_through(board, dir, {"bridge", ser2net.raw_url(), "--name", "bench"});
    const std::vector<std::vector<double>> samples = {direct, recorded, bridged};
    for (std::size_t p = 0; p < paths.size(); ++p) {
      if (samples[p].empty() || direct.empty()) continue;
      paths[p].p50.push_back(percentile(samples[p], 0.5));
      paths[p].p99.push_back(percentile(samples[p], 0.99));
      paths[p].added.push_back(percentile(samples[p], 0.5) - percentile(direct, 0.5));
    }
  }
  for (const Path& p : paths) {
    print_figure("round_trip_" + p.name + "_p50", p.p50, "ms");
    print_figure("round_trip_" + p.name + "_p99", p.p99, "ms");
    if (p.name != paths[0].name)
      print_figure("added_over_direct_" + p.name + "_p50", p.added, "ms");
  }

  std::vector<double> lines, error, late, length;
  for (int r = 0; r < runs; ++r) {
    const DragFigures f = drag(dir, r);
    lines.push_back(f.lines_per_s);
    error.push_back(f.angle_error);
    late.push_back(f.key_late);
    length.push_back(f.length_diff);
  }
  print_figure("drag_10s_lines_per_s", lines, "lines/s");
  print_figure("replay_max_angle_error", error, "degrees");
  print_figure("replay_keyframe_worst_offset", late, "ms");
  print_figure("replay_length_minus_recording", length, "ms");
  return 0;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  try {
    return quenvaro::bench::run(argc > 1 ? std::atoi(argv[1]) : 3);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "replay_bench: %s\n", e.what());
    return 1;
  }
}
