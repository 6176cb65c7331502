// The log at a million and ten million lines of line-rate traffic, in the
// console's real window (offscreen is fine): resident bytes per line, one
// line appended, a jump to any place of the log and drawing it, and a screen
// reader's query of one line. --bridge asks for the accessibility bridge (it
// comes up only where an AT-SPI bus answers) and stops at 1M lines; the
// figures say "_bridge_on" when it was up.
//
// Usage: log_bench [--bridge]    one run; resident memory needs a fresh process
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QScrollBar>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/hand_gui.h"
#include "console/log_view.h"
#include "figures.h"
#include "session/connection.h"

namespace quenvaro::bench {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb * 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

// Line-rate traffic: a `direct` frame and its answer, 100 of each a second,
// one servo moving a step at a time, as a slider drag sends them.
class Traffic {
 public:
  QString next() {
    const int n = count_++;
    const int second = 10 * 3600 + 15 * 60 + n / 200;
    const QString stamp = QStringLiteral("[%1:%2:%3] ")
                              .arg(second / 3600 % 24, 2, 10, QLatin1Char('0'))
                              .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(second % 60, 2, 10, QLatin1Char('0'));
    if (n % 2 == 1) return stamp + QStringLiteral("响应: cmd=0xF0 status=OK");
    int& angle = angles_[random_() % angles_.size()];
    angle = std::clamp(angle + static_cast<int>(random_() % 5) - 2, 0, 180);
    QString frame = QStringLiteral("发送: AA F0 08");
    int check = 0xF0 ^ 0x08;
    for (const int a : angles_) {
      frame += QStringLiteral(" %1").arg(a, 2, 16, QLatin1Char('0')).toUpper();
      check ^= a;
    }
    return stamp + frame + QStringLiteral(" %1").arg(check, 2, 16, QLatin1Char('0')).toUpper();
  }
  QStringList next(int count) {
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) lines << next();
    return lines;
  }

 private:
  int count_ = 0;
  std::vector<int> angles_ = std::vector<int>(8, 90);
  std::mt19937 random_{1};
};

console::LogView& log_of(const QWidget& window) {
  return *window.findChild<console::LogView*>(QStringLiteral("log_text"));
}

// Filled in batches, as the poll drains them, letting the window run between.
void fill(console::LogView& log, Traffic& traffic, int lines) {
  while (log.line_count() < lines) {
    log.append_lines(traffic.next(std::min(1000, lines - log.line_count())));
    QApplication::processEvents();
  }
}

std::vector<double> append_ms(console::LogView& log, Traffic& traffic) {
  std::vector<double> samples;
  for (int i = 0; i < 1000; ++i) {
    const QStringList line = {traffic.next()};
    const auto start = Clock::now();
    log.append_lines(line);
    samples.push_back(ms_since(start));
  }
  QApplication::processEvents();
  return samples;
}

// A jump to a random line and the repaint that shows it: new places each
// time, so their chunks are decompressed, not found in the cache.
std::vector<double> jump_and_draw_ms(console::LogView& log, std::mt19937& random) {
  std::vector<double> samples;
  for (int i = 0; i < 100; ++i) {
    const int line = static_cast<int>(random() % static_cast<unsigned>(log.line_count()));
    const auto start = Clock::now();
    log.scroll_to(line);
    log.viewport()->repaint();
    samples.push_back(ms_since(start));
  }
  return samples;
}

// A screen reader asking for the line at a random offset.
std::vector<double> line_query_ms(console::LogView& log, std::mt19937& random) {
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&log)->textInterface();
  std::vector<double> samples;
  for (int i = 0; i < 1000; ++i) {
    const int offset = static_cast<int>(random() % static_cast<unsigned>(text->characterCount()));
    int start = 0;
    int end = 0;
    const auto begin = Clock::now();
    (void)text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    samples.push_back(ms_since(begin));
  }
  return samples;
}

int run(bool bridge) {
  if (bridge) QAccessible::setActive(true);
  QWidget window;
  session::Connection connection;
  console::HandGUI gui(&window, connection,
                       [] { return std::vector<quenvaro::ports::PortInfo>{}; });
  window.show();
  QApplication::processEvents();
  console::LogView& log = log_of(window);
  Traffic traffic;
  std::mt19937 random(2);
  const double before = resident_bytes();
  const int start_lines = log.line_count();
  for (const auto& [lines, size] : {std::pair{1'000'000, "1M"}, std::pair{10'000'000, "10M"}}) {
    const auto fill_start = Clock::now();
    fill(log, traffic, lines);
    const double fill_s = ms_since(fill_start) / 1000.0;
    // The bridge comes up, if at all, once the event loop has reached the bus.
    if (bridge)
      std::printf("accessibility bridge active: %s\n", QAccessible::isActive() ? "yes" : "no");
    const std::string at =
        std::string("_at_") + size + (QAccessible::isActive() ? "_bridge_on" : "");
    const double per_line = (resident_bytes() - before) / (log.line_count() - start_lines);
    std::printf("log_resident_per_line%s: %.4g B (filled in %.1f s)\n", at.c_str(), per_line,
                fill_s);
    print_figure("log_append" + at, append_ms(log, traffic), "ms");
    print_figure("log_jump_and_draw" + at, jump_and_draw_ms(log, random), "ms");
    print_figure("log_accessible_line_query" + at, line_query_ms(log, random), "ms");
    if (bridge) break;  // the bridge's figures are asked at 1M
  }
  return 0;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool bridge = argc > 1 && std::string(argv[1]) == "--bridge";
  return quenvaro::bench::run(bridge);
}
