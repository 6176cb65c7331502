// The traffic display: brings the connection's events into the log and
// shows whether the board answers them.
#include "console/hand_gui.h"

#include <algorithm>
#include <chrono>

#include <QTimer>

#include "session/event_text.h"

namespace quenvaro::console {

namespace {

using std::chrono::steady_clock;

// A drain takes slices of at most DRAIN_SLICE events until the queue is
// empty or DRAIN_BUDGET has gone, then lets input and painting run before
// its (zero) timer goes on: Esc and 停止 reach the worker at once whatever
// the board sends, and a flood is shown as fast as the log takes lines. The
// worker reads no more than the queue holds, so nothing is lost meanwhile.
constexpr std::size_t DRAIN_SLICE = 512;
constexpr std::chrono::milliseconds DRAIN_BUDGET{5};

}  // namespace

void HandGUI::_poll_rx() {
  // During the pause the drain's own timer goes on; a wake-up or a deadline
  // meanwhile has nothing to add.
  if (drain_timer_->isActive()) return;
  const auto budget_end = steady_clock::now() + DRAIN_BUDGET;
  bool more = true;
  while (more && steady_clock::now() < budget_end) {
    const session::Connection::Slice slice = connection_.take(DRAIN_SLICE);
    more = slice.more;
    // The lines of one slice go into the log together: laying out and
    // scrolling once for a burst instead of once per line.
    QStringList lines;
    for (const auto& taken : slice.events) {
      if (taken.text) lines << QString::fromStdString(*taken.text);
      note_event(taken);
      if (taken.ends) {
        log_lines(lines);  // its lines come before the disconnect's
        lines.clear();
        disconnect();
      }
    }
    if (slice.dropped > 0) {
      lines << QString::fromStdString(session::dropped_responses_text(slice.dropped));
    }
    log_lines(lines);
  }
  if (const auto overdue = connection_.overdue()) log_lines({QString::fromStdString(*overdue)});
  after_drain();
  show_status();
  if (more) drain_timer_->start(0);

  const auto deadline = connection_.next_deadline();
  if (!deadline) {
    deadline_timer_->stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - connection_.now());
  deadline_timer_->start(static_cast<int>(std::max<std::int64_t>(0, wait.count())));
}

}  // namespace quenvaro::console
