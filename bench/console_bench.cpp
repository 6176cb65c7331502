// Console figures on the real window (offscreen is fine): the cost of one
// log line as the log grows (appended, and appended and drawn), the
// resident memory per line, the longest block of the GUI thread while the
// poll drains a burst of events, resident memory, and the CPU the console
// uses (and how often its threads wake) while connected to the simulated
// board and left alone; response on the wire to its log line beside the
// machine's floor for that path.
//
// Usage: console_bench [runs]        every figure, each run in a fresh process
//        console_bench --idle SECONDS  one idle measurement (needs hand_sim)
#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "console/hand_gui.h"
#include "console/log_panel.h"
#include "console/log_view.h"
#include "event_loop.h"
#include "figures.h"
#include "response_latency.h"
#include "session/connection.h"
#include "support/built_programs.h"
#include "support/process_cpu.h"
#include "support/pty_pair.h"
#include "support/sim_process.h"
#include "support/subprocess.h"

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

quenvaro::console::LogView& log_of(const QWidget& window) {
  return *window.findChild<quenvaro::console::LogView*>(QStringLiteral("log_text"));
}

// Fills the log up to `lines` lines, letting the event loop run now and
// then as it does between drains.
void fill_log(console::LogPanel& log, const QWidget& window, int lines) {
  for (int i = log_of(window).line_count(); i < lines; ++i) {
    log.log_lines({SAMPLE_LINE});
    if (i % 1000 == 0) QApplication::processEvents();
  }
  QApplication::processEvents();
}

// Per line, over 1000 lines appended once the log holds `lines` lines.
double log_ms_per_line_at(console::LogPanel& log, const QWidget& window, int lines) {
  fill_log(log, window, lines);
  constexpr int timed = 1000;
  const auto start = Clock::now();
  for (int i = 0; i < timed; ++i) log.log_lines({SAMPLE_LINE});
  const double ms = ms_since(start) / timed;
  QApplication::processEvents();
  return ms;
}

// A line appended and drawn: the view lays out (and wraps) what it shows.
double log_ms_per_line_shown(console::LogPanel& log, const QWidget& window) {
  constexpr int timed = 200;
  const auto start = Clock::now();
  for (int i = 0; i < timed; ++i) {
    log.log_lines({SAMPLE_LINE});
    log_of(window).viewport()->repaint();
  }
  return ms_since(start) / timed;
}

// Laying out (and wrapping) the lines the log shows, as every repaint and
// every mouse event over it does.
double log_layout_of_shown_lines_ms(const QWidget& window) {
  const quenvaro::console::LogView& log = log_of(window);
  constexpr int timed = 200;
  const auto start = Clock::now();
  for (int i = 0; i < timed; ++i) (void)log.position_at(QPoint(0, 0));
  return ms_since(start) / timed;
}

// The GUI thread's block in one drain with 1000 events waiting: a drain
// takes slices of them for its short budget and leaves the rest for after
// input and painting have run. The board answers in a burst; the event loop
// stands still until the worker has queued every answer, then runs the one
// drain the worker's wake-up asked for.
double drain_1000_events_ms(const QWidget& window, console::HandGUI& gui,
                            const session::Connection& connection, testing::PtyPair& board) {
  constexpr std::size_t answers = 999;  // behind the nop's TX
  Bytes burst;
  for (std::size_t i = 0; i < answers; ++i) burst.insert(burst.end(), {0xBB, 0xF0, 0x00, 0xF0});
  window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();
  if (!connection.connected() || board.read(4).size() != 4) return -1;
  board.write(burst);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (connection.worker().rx_queue.size() < answers + 1 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto start = Clock::now();
  QCoreApplication::sendPostedEvents(&gui, QEvent::MetaCall);
  const double ms = ms_since(start);
  window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();  // 断开
  return ms;
}

// One run in this process: "name value" lines on stdout.
int run_once() {
  testing::PtyPair board;
  QWidget window;
  session::Connection connection;
  console::HandGUI gui(&window, connection, [&board] {
    return std::vector<quenvaro::ports::PortInfo>{{board.slave_path()}};
  });
  window.show();
  QApplication::processEvents();
  std::printf("rss_after_start %f\n", resident_mb());
  std::printf("poll_drain_block_1000_waiting %f\n",
              drain_1000_events_ms(window, gui, connection, board));
  auto& log = *window.findChild<console::LogPanel*>();
  const double rss_before_log = resident_mb();
  const int lines_before = log_of(window).line_count();
  std::printf("log_per_line_at_1k %f\n", log_ms_per_line_at(log, window, 1'000));
  std::printf("log_per_line_at_10k %f\n", log_ms_per_line_at(log, window, 10'000));
  std::printf("log_per_line_at_100k %f\n", log_ms_per_line_at(log, window, 100'000));
  std::printf("log_per_line_shown_at_100k %f\n", log_ms_per_line_shown(log, window));
  std::printf("log_layout_of_shown_lines %f\n", log_layout_of_shown_lines_ms(window));
  const double rss = resident_mb();
  std::printf("rss_after_100k_log_lines %f\n", rss);
  std::printf("rss_per_log_line_at_100k %f\n",
              (rss - rss_before_log) * 1024.0 / (log_of(window).line_count() - lines_before));
  return 0;
}

// Voluntary context switches of each thread of this process, by thread id:
// each is one sleep, so one wake-up.
std::map<std::string, double> wakeups_by_thread() {
  std::map<std::string, double> counts;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return counts;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream status(std::string("/proc/self/task/") + task->d_name + "/status");
    std::string key;
    while (status >> key) {
      if (key == "voluntary_ctxt_switches:") status >> counts[task->d_name];
      status.ignore(4096, '\n');
    }
  }
  ::closedir(tasks);
  return counts;
}

// Wake-ups since `before`, of the threads alive now (a thread that ended
// meanwhile takes its count with it).
double wakeups_since(const std::map<std::string, double>& before) {
  double total = 0;
  for (const auto& [thread, count] : wakeups_by_thread()) {
    const auto earlier = before.find(thread);
    total += count - (earlier == before.end() ? 0 : earlier->second);
  }
  return total;
}

int run_response() {
  testing::PtyPair board;
  const auto log = response_to_log_ms(board, board.slave_path(), 200);
  const auto floor = response_floor_ms(200);
  if (log.empty() || floor.empty()) return 1;
  std::printf("response_to_log_p50 %f\n", percentile(log, 0.5));
  std::printf("response_to_log_p99 %f\n", percentile(log, 0.99));
  std::printf("response_floor_p50 %f\n", percentile(floor, 0.5));
  std::printf("response_floor_p99 %f\n", percentile(floor, 0.99));
  return 0;
}

// Connected to a headless board, nobody touching anything.
int run_idle(int seconds) {
  testing::TempDir runtime;
  testing::SimProcess sim(testing::hand_sim_path(), runtime.path(), {});
  const std::string port = sim.first_line();
  QWidget window;
  session::Connection connection;
  console::HandGUI gui(&window, connection,
                       [&port] { return std::vector<quenvaro::ports::PortInfo>{{port}}; });
  window.show();
  window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();
  if (!connection.connected()) return 1;
  run_loop_for(1000);  // the NOP and its answer
  const double cpu_before = testing::process_cpu_seconds();
  const auto wakeups_before = wakeups_by_thread();
  const auto start = Clock::now();
  run_loop_for(seconds * 1000);
  const double wall = ms_since(start) / 1000.0;
  // Less the one wake-up that ends the measurement.
  std::printf("idle_wakeups_per_s %f\n", (wakeups_since(wakeups_before) - 1) / wall);
  std::printf("idle_cpu_connected %f\n",
              100.0 * (testing::process_cpu_seconds() - cpu_before) / wall);
  return 0;
}

// Runs this program with `args` and collects its "name value" lines.
std::map<std::string, double> run_child(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/proc/self/exe"};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::Subprocess child(argv, {.out = testing::Stream::pipe()});
  const std::string text = testing::read_until_closed(child.out_fd(), std::chrono::minutes(10));
  child.wait();
  std::map<std::string, double> values;
  std::istringstream lines(text);
  std::string name;
  double value = 0;
  while (lines >> name >> value) values[name] = value;
  return values;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--once" || mode == "--response" || mode == "--idle") {
    QApplication app(argc, argv);
    if (mode == "--once") return run_once();
    if (mode == "--response") return run_response();
    return run_idle(argc > 2 ? std::atoi(argv[2]) : 60);
  }
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::map<std::string, std::vector<double>> figures;
  for (int r = 0; r < runs; ++r) {
    for (const auto& [name, value] : run_child({"--once"})) figures[name].push_back(value);
    for (const auto& [name, value] : run_child({"--response"})) figures[name].push_back(value);
  }
  for (const auto& [name, values] : figures) {
    const char* unit = name.starts_with("rss_per") ? "KiB" : name.starts_with("rss") ? "MiB" : "ms";
    print_figure(name, values, unit);
  }
  return 0;
}
