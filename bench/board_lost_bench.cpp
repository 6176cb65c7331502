// What the console costs once its board is gone: connected to the
// simulator, 60 slider moves queued, the simulator killed; once the console
// shows the link lost, the CPU of the whole process over 2 s with the event
// loop running as it does (no test helper waking it). Each run with a fresh
// window and simulator.
// Usage: board_lost_bench [runs] (default 5)
#include <QApplication>
#include <QSlider>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "event_loop.h"
#include "figures.h"
#include "sim_console.h"
#include "support/process_cpu.h"

namespace {

// Per cent of a core; nothing when the run did not get that far.
std::optional<double> cpu_after_board_lost() {
  e2e::SimConsole link;
  if (!link.connect()) {
    std::fprintf(stderr, "board_lost_bench: the console did not connect to %s\n",
                 link.port.c_str());
    return std::nullopt;
  }
  auto* slider = link.console->find<QSlider>(QStringLiteral("servo_slider_0"));
  for (int value = 100; value < 160; ++value) slider->setValue(value);  // queued at once
  link.kill_sim();
  for (int waited = 0; link.console->connection.connected(); waited += 10) {
    if (waited > 5000) {
      std::fprintf(stderr, "board_lost_bench: the console did not see the board go\n");
      return std::nullopt;
    }
    quenvaro::bench::run_loop_for(10);
  }
  constexpr double measured_s = 2;
  const double cpu_before = quenvaro::testing::process_cpu_seconds();
  quenvaro::bench::run_loop_for(static_cast<int>(measured_s * 1000));
  return (quenvaro::testing::process_cpu_seconds() - cpu_before) / measured_s * 100;
}

}  // namespace

int main(int argc, char** argv) {
  const QApplication app(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<double> cpu;
  for (int r = 0; r < runs; ++r) {
    if (const auto c = cpu_after_board_lost()) cpu.push_back(*c);
  }
  quenvaro::bench::print_figure("cpu_after_board_lost", cpu, "% of a core");
  return cpu.empty() ? 1 : 0;
}
