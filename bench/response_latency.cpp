/*
 * Measures how long a 4-byte response written on the board side of a pseudo-terminal takes to
 * reach the GUI thread. It is measured once through the real console window, until its log grows,
 * and once through a bare reader thread and eventfd as a floor. Both paths feed sample_responses,
 * which paces the writes and runs one nested event loop per sample. Each caller arms a one-shot
 * callback that its watcher fires and clears.
 */
#include "response_latency.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QEventLoop>
#include <QPushButton>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "console/hand_gui.h"
#include "console/log_view.h"
#include "event_loop.h"
#include "session/connection.h"

namespace quenvaro::bench {

namespace {

using Clock = std::chrono::steady_clock;
const Bytes RESPONSE = {0xBB, 0x00, 0x00, 0x00};  // nop, OK

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes RESPONSE `samples` times, 12..31 ms apart as a board answering
// commands would, and times each until `arrived` has been called.
template <typename Arm>
std::vector<double> sample_responses(testing::PtyPair& board, int samples, Arm arm) {
  // The fixed seed gives the same gaps on every run; rng() % 20 is 0 to 19, so gaps run from 12 to
  // 31 ms.
  std::mt19937 rng(11);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    run_loop_for(12 + static_cast<int>(rng() % 20));
    QEventLoop loop;
    // With no answer, this quits after 1 s without a push, so a lost sample shortens the result
    // instead of hanging.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);  // a lost sample
    const auto written = Clock::now();
    // Armed before the write, so an answer that arrives at once is not missed.
    arm([&] {
      latencies.push_back(ms_since(written));
      loop.quit();
    });
    board.write(RESPONSE);
    loop.exec();
  }
  return latencies;
}

}  // namespace

std::vector<double> response_to_log_ms(testing::PtyPair& board, const std::string& port,
                                       int samples) {
  QWidget window;
  session::Connection connection;
  console::HandGUI gui(&window, connection,
                       [&port] { return std::vector<quenvaro::ports::PortInfo>{{port}}; });
  window.show();
  window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();
  if (!connection.connected()) return {};
  // The first nop is answered and given 300 ms to settle before the hook is connected, so startup
  // log lines are not timed.
  board.read(4);  // the nop
  board.write(RESPONSE);
  run_loop_for(300);
  auto* log = window.findChild<console::LogView*>(QStringLiteral("log_text"));
  std::function<void()> arrived;
  // The scroll range grows with every append: the moment the line is in.
  QObject::connect(log->verticalScrollBar(), &QScrollBar::rangeChanged, log, [&] {
    // Clearing the callback before calling it makes any further range change for the same sample
    // do nothing.
    if (arrived) std::exchange(arrived, nullptr)();
  });
  return sample_responses(board, samples, [&](auto done) { arrived = done; });
}

std::vector<double> response_floor_ms(int samples) {
  testing::PtyPair board;
  const int port = ::open(board.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    pollfd fd{port, POLLIN, 0};
    std::array<std::uint8_t, 64> bytes{};
    while (!stop) {
      // The 100 ms poll timeout bounds how long the thread takes to see stop, and so the join.
      if (::poll(&fd, 1, 100) <= 0) continue;
      if (::read(port, bytes.data(), bytes.size()) <= 0) continue;
      const std::uint64_t one = 1;
      (void)::write(wake, &one, sizeof one);
    }
  });
  QSocketNotifier notifier(wake, QSocketNotifier::Read);
  std::function<void()> arrived;
  QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
    // Reading the eventfd resets its counter, so several writes merge into one wake.
    std::uint64_t count = 0;
    (void)::read(wake, &count, sizeof count);
    if (arrived) std::exchange(arrived, nullptr)();
  });
  auto latencies = sample_responses(board, samples, [&](auto done) { arrived = done; });
  // The thread is stopped and joined before the descriptors it uses are closed.
  stop = true;
  reader.join();
  ::close(wake);
  ::close(port);
  return latencies;
}

}  // namespace quenvaro::bench
