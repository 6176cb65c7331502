// A board that sends faster than any UART (a USB CDC device ignores the
// baud rate): a pseudo-terminal written with numbered responses as fast as
// the kernel takes them, against the real window, for BENCH_FLOOD_SECONDS
// (30 unless told). Figures: the console's resident memory over its idle
// figure, Esc (arriving from outside the GUI thread, as input does) to the
// stop frame on the wire, and whether every response the board got in was
// shown, in order (a count line would say what the port reported lost).
// Before the flood, a burst of BURST responses written at once (80 KB, one
// USB CDC burst): the time from the write to its last line in the log.
//
// Usage: flood_bench
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/hand_gui.h"
#include "console/log_view.h"
#include "event_loop.h"
#include "figures.h"
#include "session/connection.h"
#include "support/pty_pair.h"
#include "support/response_flood.h"

namespace quenvaro::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::ResponseFlood;

double resident_mib() {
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

// Reads what the console writes and notes when each stop frame went by.
class StopWatch {
 public:
  explicit StopWatch(testing::PtyPair& pty) : pty_(pty), thread_([this] { run(); }) {}
  ~StopWatch() {
    done_ = true;
    thread_.join();
  }
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

  // The first stop seen at or after `since`, waiting up to `timeout`.
  std::optional<Clock::time_point> stop_after(Clock::time_point since, Clock::duration timeout) {
    std::unique_lock hold(mutex_);
    std::optional<Clock::time_point> found;
    seen_.wait_for(hold, timeout, [&] {
      const auto it = std::find_if(stops_.begin(), stops_.end(),
                                   [&](Clock::time_point t) { return t >= since; });
      if (it != stops_.end()) found = *it;
      return found.has_value();
    });
    return found;
  }

 private:
  void run() {
    const Bytes stop = build_frame(CMD.at("stop"));
    Bytes tail;
    std::array<std::uint8_t, 4096> buffer{};
    while (!done_) {
      // poll and read, not PtyPair::read: that waits to fill its count.
      pollfd p{pty_.master_fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(pty_.master_fd(), buffer.data(), buffer.size());
      if (n <= 0) continue;
      const auto at = Clock::now();
      tail.insert(tail.end(), buffer.begin(), buffer.begin() + n);
      for (auto it = std::search(tail.begin(), tail.end(), stop.begin(), stop.end());
           it != tail.end(); it = std::search(tail.begin(), tail.end(), stop.begin(), stop.end())) {
        {
          const std::lock_guard hold(mutex_);
          stops_.push_back(at);
        }
        seen_.notify_all();
        tail.erase(tail.begin(), it + static_cast<std::ptrdiff_t>(stop.size()));
      }
      if (tail.size() > stop.size()) tail.erase(tail.begin(), tail.end() - 3);
    }
  }

  testing::PtyPair& pty_;
  std::mutex mutex_;
  std::condition_variable seen_;
  std::vector<Clock::time_point> stops_;  // guarded by mutex_
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: starts once everything it uses exists
};

struct LogCount {
  std::size_t shown = 0;
  // Kept responses come in runs of consecutive numbers; a run ends where
  // responses were dropped, and the drop is counted in a line of the same
  // drain or an earlier one (the count goes with the take). A break that no
  // count line can stand for is a response lost uncounted or out of order.
  std::size_t breaks = 0;
  std::size_t unexplained_breaks = 0;
  std::size_t dropped = 0;  // as the log counts them
};

// The log's lines from `from` on.
LogCount count_log(const console::LogView& log, int from = 0) {
  static const std::regex response(R"(响应: cmd=0x([0-9A-F]{2}) status=0x([0-9A-F]{2})$)");
  static const std::regex dropped(R"(响应过多，已丢弃 (\d+) 条$)");
  LogCount count;
  std::optional<std::uint64_t> previous;
  std::size_t spare_lines = 0;  // count lines no break has claimed yet
  std::size_t open_breaks = 0;  // breaks waiting for their count line
  for (int i = from; i < log.line_count(); ++i) {
    const std::string line = log.line(i).toStdString();
    std::smatch match;
    if (std::regex_search(line, match, dropped)) {
      count.dropped += std::stoul(match[1]);
      if (open_breaks > 0) {
        count.unexplained_breaks += open_breaks - 1;
        open_breaks = 0;
      } else {
        ++spare_lines;
      }
    } else if (std::regex_search(line, match, response)) {
      const std::uint64_t n =
          ResponseFlood::number(static_cast<std::uint8_t>(std::stoul(match[1], nullptr, 16)),
                                static_cast<std::uint8_t>(std::stoul(match[2], nullptr, 16)));
      if (previous && n != (*previous + 1) % ResponseFlood::PERIOD) {
        ++count.breaks;
        if (spare_lines > 0) {
          --spare_lines;
        } else {
          ++open_breaks;
        }
      }
      previous = n;
      ++count.shown;
    }
  }
  count.unexplained_breaks += open_breaks;
  return count;
}

constexpr std::size_t BURST = 20000;

// Writes BURST numbered responses at once; the time until the log shows the
// last of them, in ms (nothing if it never does within 30 s).
std::optional<double> burst_to_last_line(testing::PtyPair& pty, const console::LogView& log) {
  Bytes burst;
  for (std::size_t n = 0; n < BURST; ++n) {
    const Bytes r = ResponseFlood::response(n);
    burst.insert(burst.end(), r.begin(), r.end());
  }
  const Bytes last = ResponseFlood::response(BURST - 1);
  const QString last_line = QString::asprintf("响应: cmd=0x%02X status=0x%02X", last[1], last[2]);
  const int before = log.line_count();
  const auto start = Clock::now();
  std::thread board([&] { pty.write(burst); });  // the terminal takes part; the rest waits
  std::optional<Clock::time_point> shown;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (log.line_count() >= before + static_cast<int>(BURST) &&
        log.line(log.line_count() - 1).endsWith(last_line)) {
      shown = Clock::now();
      loop.quit();
    } else if (Clock::now() - start > 30s) {
      loop.quit();
    }
  });
  poll.start(1);
  loop.exec();
  board.join();
  if (!shown) return std::nullopt;
  return std::chrono::duration<double, std::milli>(*shown - start).count();
}

int run(int seconds) {
  testing::PtyPair pty;
  QWidget window;
  session::Connection connection;
  console::HandGUI gui(&window, connection, [&pty] {
    return std::vector<quenvaro::ports::PortInfo>{{pty.slave_path()}};
  });
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) return 1;
  window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();
  if (!connection.connected() || pty.read(4) != build_frame(CMD.at("nop"))) return 1;
  StopWatch stops(pty);
  run_loop_for(2000);
  const double idle_mib = resident_mib();
  const auto& log = *window.findChild<console::LogView*>(QStringLiteral("log_text"));
  const std::optional<double> burst_ms = burst_to_last_line(pty, log);
  const LogCount burst_count = count_log(log);
  if (burst_ms) print_figure("burst_20000_to_last_line", {*burst_ms}, "ms");
  std::printf("burst_20000: %zu of %zu shown, %zu breaks in the numbering, %zu dropped%s\n",
              burst_count.shown, BURST, burst_count.breaks, burst_count.dropped,
              burst_ms ? "" : ", not all shown within 30 s");
  const int lines_before_flood = log.line_count();

  std::atomic<double> peak_mib{idle_mib};
  std::vector<double> esc_to_stop_ms;
  std::size_t esc_unanswered = 0;
  std::atomic<bool> flooding{true};
  std::atomic<bool> operator_done{false};
  ResponseFlood flood(pty.master_fd(), std::chrono::seconds(seconds));
  const auto start = Clock::now();
  // Esc from outside the GUI thread, queued as input is, at random moments.
  std::thread operator_thread([&] {
    std::mt19937 rng(7);
    while (flooding) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 200));
      peak_mib = std::max(peak_mib.load(), resident_mib());
      const auto pressed = Clock::now();
      QMetaObject::invokeMethod(
          &window, [&window] { QTest::keyClick(&window, Qt::Key_Escape); }, Qt::QueuedConnection);
      const auto seen = stops.stop_after(pressed, 5s);
      if (!seen) {
        ++esc_unanswered;
        continue;
      }
      esc_to_stop_ms.push_back(std::chrono::duration<double, std::milli>(*seen - pressed).count());
    }
    operator_done = true;
  });
  while (flood.running()) run_loop_for(100);
  const double flood_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  flooding = false;
  // The operator's last press may still wait for the GUI thread: run it.
  while (!operator_done) run_loop_for(10);
  operator_thread.join();
  const double end_mib = resident_mib();
  const std::size_t written = flood.stop();

  // What is still queued is shown; then the log holds the whole story.
  for (int last = -1; last != log.line_count();) {
    last = log.line_count();
    run_loop_for(500);
  }
  const LogCount count = count_log(log, lines_before_flood);

  print_figure("flood_responses_written_per_s", {static_cast<double>(written) / flood_seconds},
               "per s");
  print_figure("flood_rss_idle", {idle_mib}, "MiB");
  print_figure("flood_rss_peak", {std::max(peak_mib.load(), end_mib)}, "MiB");
  print_figure("flood_rss_peak_over_idle", {std::max(peak_mib.load(), end_mib) / idle_mib}, "x");
  print_figure("flood_esc_to_stop_p50", {percentile(esc_to_stop_ms, 0.5)}, "ms");
  print_figure("flood_esc_to_stop_p99", {percentile(esc_to_stop_ms, 0.99)}, "ms");
  print_figure("flood_esc_to_stop_max", {percentile(esc_to_stop_ms, 1.0)}, "ms");
  std::printf("flood_esc_presses: %zu, %zu without a stop on the wire within 5 s\n",
              esc_to_stop_ms.size() + esc_unanswered, esc_unanswered);
  std::printf(
      "flood_responses: %zu written in %.1f s; %zu shown in %zu runs of consecutive responses "
      "(%zu breaks without a drop count), %zu dropped as the log says; shown + dropped = %zu\n",
      written, flood_seconds, count.shown, count.breaks + 1, count.unexplained_breaks,
      count.dropped, count.shown + count.dropped);
  return 0;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* seconds = std::getenv("BENCH_FLOOD_SECONDS");
  try {
    return quenvaro::bench::run(seconds != nullptr ? std::atoi(seconds) : 30);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "flood_bench: %s\n", e.what());
    return 1;
  }
}
