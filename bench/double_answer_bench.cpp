// A board that answers every command frame twice (OK, then 完成) the moment
// it reads it, while the real window sends `direct` commands at the full
// frame rate as a long slider drag does: how long each response takes from
// the wire to its log line, and whether every response is shown, in order.
//
// Usage: double_answer_bench [seconds]   (600 unless told)
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/hand_gui.h"
#include "console/log_view.h"
#include "event_loop.h"
#include "figures.h"
#include "protocol/frame_parser.h"
#include "session/connection.h"
#include "session/event_text.h"
#include "support/pty_pair.h"

namespace quenvaro::bench {
namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Plays the board on the pty's master side, on a thread of its own: every
// good frame read is answered at once with OK and then 完成, each written
// alone and stamped just before it goes on the wire.
class DoubleAnswerBoard {
 public:
  struct Response {
    Bytes bytes;
    Clock::time_point wire;
  };

  explicit DoubleAnswerBoard(testing::PtyPair& pty) : pty_(pty), thread_([this] { run(); }) {}
  ~DoubleAnswerBoard() {
    stop_ = true;
    thread_.join();
  }
  DoubleAnswerBoard(const DoubleAnswerBoard&) = delete;
  DoubleAnswerBoard& operator=(const DoubleAnswerBoard&) = delete;

  std::size_t written() const {
    const std::scoped_lock hold(mutex_);
    return responses_.size();
  }
  std::size_t frames() const { return frames_; }
  // index < written()
  Response response(std::size_t index) const {
    const std::scoped_lock hold(mutex_);
    return responses_[index];
  }

 private:
  void run() {
    FrameParser parser;
    pollfd fd{pty_.master_fd(), POLLIN, 0};
    std::array<std::uint8_t, 256> bytes{};
    while (!stop_) {
      if (::poll(&fd, 1, 100) <= 0) continue;
      const ssize_t n = ::read(pty_.master_fd(), bytes.data(), bytes.size());
      if (n <= 0) continue;
      parser.feed(ByteView(bytes.data(), static_cast<std::size_t>(n)),
                  [this](const ParsedFrame& frame) {
                    if (frame.kind != ParsedFrame::Kind::Good) return;
                    ++frames_;
                    answer(response_frame(frame.id, STATUS_OK));
                    answer(response_frame(frame.id, STATUS_DONE));
                  });
    }
  }

  void answer(const Bytes& response) {
    {
      const std::scoped_lock hold(mutex_);
      responses_.push_back({response, Clock::now()});
    }
    pty_.write(response);
  }

  testing::PtyPair& pty_;
  mutable std::mutex mutex_;
  std::vector<Response> responses_;  // guarded by mutex_
  std::atomic<std::size_t> frames_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: starts once everything it uses exists
};

// Reads every line the log gains as it is appended and matches the
// responses' lines, in order, against what the board wrote.
class ResponseLines {
 public:
  ResponseLines(const console::LogView& log, const DoubleAnswerBoard& board)
      : log_(log),
        board_(board),
        // The scroll range grows with every append: the moment lines are in.
        appends_(QObject::connect(log.verticalScrollBar(), &QScrollBar::rangeChanged, &log,
                                  [this] { take_new_lines(); })) {}
  // The window outlives this and still logs as it closes.
  ~ResponseLines() { QObject::disconnect(appends_); }
  ResponseLines(const ResponseLines&) = delete;
  ResponseLines& operator=(const ResponseLines&) = delete;

  // Responses written from `start` on are timed (the connect's own waits
  // hold the window up on purpose); all are checked in order.
  void time_from(Clock::time_point start) {
    take_new_lines();  // the log's first line moves no range
    time_from_ = start;
  }

  std::size_t shown() const { return shown_; }
  std::size_t other_lines() const { return other_lines_; }
  const std::vector<double>& lags_ms() const { return lags_ms_; }

 private:
  void take_new_lines() {
    const auto appended = Clock::now();
    for (; seen_ < log_.line_count(); ++seen_) {
      const QString line = log_.line(seen_);
      const QString message = line.mid(line.indexOf(QStringLiteral("] ")) + 2);
      if (message.startsWith(QStringLiteral("发送: "))) continue;
      if (shown() < board_.written()) {
        const auto response = board_.response(shown());
        const auto expected =
            session::event_text(LinkEvent{.kind = LinkEvent::Kind::RX, .bytes = response.bytes});
        if (expected && message == QString::fromStdString(*expected)) {
          ++shown_;
          if (response.wire >= time_from_) lags_ms_.push_back(ms_between(response.wire, appended));
          continue;
        }
      }
      // A response missing, out of order, or anything else the log says
      // once the connect's own lines are past.
      if (appended < time_from_) continue;
      if (++other_lines_ <= 3) std::fprintf(stderr, "unexpected line: %s\n", qPrintable(line));
    }
  }

  const console::LogView& log_;
  const DoubleAnswerBoard& board_;
  QMetaObject::Connection appends_;
  Clock::time_point time_from_ = Clock::time_point::max();
  int seen_ = 0;
  std::size_t shown_ = 0;
  std::size_t other_lines_ = 0;
  std::vector<double> lags_ms_;
};

int run(int seconds) {
  testing::PtyPair pty;
  DoubleAnswerBoard board(pty);
  QWidget window;
  session::Connection connection;
  console::HandGUI gui(&window, connection, [&pty] {
    return std::vector<quenvaro::ports::PortInfo>{{pty.slave_path()}};
  });
  window.show();
  const auto& log = *window.findChild<console::LogView*>(QStringLiteral("log_text"));
  ResponseLines lines(log, board);
  window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();
  auto* slider = window.findChild<QSlider*>(QStringLiteral("servo_slider_0"));
  if (!connection.connected() || slider == nullptr) return 1;

  // A slider dragged on without pause, a step every 3 ms: a step always
  // waits (the newest replacing the one before), so the worker writes one
  // every 10 ms.
  int step = 0;
  QTimer drag;
  QObject::connect(&drag, &QTimer::timeout, [&] { slider->setValue(step++ % 181); });
  const std::size_t frames_before = board.frames();
  const auto start = Clock::now();
  lines.time_from(start);
  drag.start(3);
  run_loop_for(seconds * 1000);
  drag.stop();
  const double frame_rate = static_cast<double>(board.frames() - frames_before) /
                            (ms_between(start, Clock::now()) / 1000.0);

  // What was queued goes out and is answered; its lines come within seconds.
  for (int waited = 0; waited < 5000; waited += 50) {
    run_loop_for(50);
    if (connection.worker().tx_queue.size() == 0 && lines.shown() >= board.written()) break;
  }
  print_figure("double_answer_lag_p50", {percentile(lines.lags_ms(), 0.5)}, "ms");
  print_figure("double_answer_lag_p99", {percentile(lines.lags_ms(), 0.99)}, "ms");
  print_figure("double_answer_lag_max", {percentile(lines.lags_ms(), 1.0)}, "ms");
  print_figure("double_answer_frame_rate", {frame_rate}, "frames per s");
  std::printf("double_answer_responses: %zu shown of %zu, in order\n", lines.shown(),
              board.written());
  std::printf("double_answer_other_lines: %zu (neither a sent frame nor the next response)\n",
              lines.other_lines());
  return 0;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return quenvaro::bench::run(argc > 1 ? std::atoi(argv[1]) : 600);
}
