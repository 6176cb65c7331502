// The simulated board under a flood: one second of 0xAA into hand_sim
// --headless as fast as the line takes it, then a nop. Figures: how long
// after the flood's last byte the nop is answered, and the board's peak
// resident memory over the run. Usage: sim_flood_bench [runs] (default 5).
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "figures.h"
#include "support/built_programs.h"
#include "support/line_flood.h"
#include "support/sim_process.h"

namespace quenvaro::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// VmHWM of a process, in MiB: its peak resident set so far.
double peak_rss_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> kib;
      break;
    }
  }
  return kib / 1024;
}

struct Run {
  double answer_ms;
  double peak_mib;
  double flooded_mib;
};

Run flood_once() {
  testing::TempDir runtime;
  testing::SimProcess sim(testing::hand_sim_path(), runtime.path(), {});
  const std::string port = sim.first_line();
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + port);
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);

  const std::size_t flooded = testing::flood(fd, FRAME_HEADER, 1s);
  const auto flood_end = Clock::now();
  const Bytes nop = build_frame(CMD.at("nop"));
  if (::write(fd, nop.data(), nop.size()) != static_cast<ssize_t>(nop.size())) {
    throw std::runtime_error("cannot write the nop to " + port);
  }
  // The flood's last byte and the nop's header make one bad frame, answered first.
  std::string answers;
  while (answers.find("BB 00 00 00") == std::string::npos) {
    const Bytes got = testing::read_for(fd, 4, 60s);
    if (got.size() != 4) throw std::runtime_error("no answer to the nop; got " + answers);
    answers += hex_bytes(got) + " ";
  }
  const double answer_ms =
      std::chrono::duration<double, std::milli>(Clock::now() - flood_end).count();
  const double peak = peak_rss_mib(sim.pid());
  ::close(fd);
  sim.stop(SIGTERM);
  return {answer_ms, peak, static_cast<double>(flooded) / (1024 * 1024)};
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<double> answer_ms;
  std::vector<double> peak_mib;
  std::vector<double> flooded_mib;
  try {
    for (int i = 0; i < runs; ++i) {
      const Run r = flood_once();
      answer_ms.push_back(r.answer_ms);
      peak_mib.push_back(r.peak_mib);
      flooded_mib.push_back(r.flooded_mib);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sim_flood_bench: %s\n", e.what());
    return 1;
  }
  print_figure("sim_flood_1s_bytes_taken", flooded_mib, "MiB");
  print_figure("sim_flood_then_nop_answered_after", answer_ms, "ms");
  print_figure("sim_flood_peak_resident", peak_mib, "MiB");
  return 0;
}
