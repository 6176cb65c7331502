// Console figures on the real window (offscreen is fine): the cost of one
// log line as the log grows, the longest block of the GUI thread while the
// poll drains a burst of events, and resident memory.
// Usage: console_bench [runs] (default 5).
#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <string>

#include "console/hand_gui.h"
#include "figures.h"

namespace quenvaro::bench {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

const QString SAMPLE_LINE = QStringLiteral("发送: AA F0 08 5A 5A 82 5A 5A 5A 5A 5A 20");

// Per line, over 1000 lines appended once the log holds `lines` lines.
double log_ms_per_line_at(HandGUI& gui, int lines) {
  const int have = gui.log_text->blockCount();
  for (int i = have; i < lines; ++i) gui._log(SAMPLE_LINE);
  constexpr int timed = 1000;
  const auto start = Clock::now();
  for (int i = 0; i < timed; ++i) gui._log(SAMPLE_LINE);
  return ms_since(start) / timed;
}

double drain_1000_events_ms(HandGUI& gui) {
  const Bytes frame = build_frame(CMD.at("direct"), Bytes(8, 90));
  for (int i = 0; i < 1000; ++i) {
    gui.worker.rx_queue.push(LinkEvent{i % 2 ? LinkEvent::Kind::TX : LinkEvent::Kind::RX,
                                       i % 2 ? frame : Bytes{0xBB, 0xF0, 0x00, 0xF0}, 0});
  }
  const auto start = Clock::now();
  gui._poll_rx();
  return ms_since(start);
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<double> at1k, at10k, at100k, drain, rss_start, rss_100k;
  for (int r = 0; r < runs; ++r) {
    QWidget window;
    auto gui = std::make_unique<HandGUI>(&window, [] { return std::vector<std::string>{}; });
    window.show();
    QApplication::processEvents();
    rss_start.push_back(resident_mb());
    drain.push_back(drain_1000_events_ms(*gui));
    at1k.push_back(log_ms_per_line_at(*gui, 1'000));
    at10k.push_back(log_ms_per_line_at(*gui, 10'000));
    at100k.push_back(log_ms_per_line_at(*gui, 100'000));
    QApplication::processEvents();
    rss_100k.push_back(resident_mb());
  }
  print_figure("log_per_line_at_1k", at1k, "ms");
  print_figure("log_per_line_at_10k", at10k, "ms");
  print_figure("log_per_line_at_100k", at100k, "ms");
  print_figure("poll_drain_1000_events_block", drain, "ms");
  print_figure("rss_after_start", rss_start, "MiB");
  print_figure("rss_after_100k_log_lines", rss_100k, "MiB");
  return 0;
}
