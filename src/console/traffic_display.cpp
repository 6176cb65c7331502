// The traffic display: brings the connection's events into the log and
// shows whether the board answers them.
#include "console/hand_gui.h"

#include <algorithm>
#include <chrono>

#include <QTimer>

#include "session/event_text.h"

namespace {

// A drain takes at most this many events, then lets input and painting run
// for DRAIN_PAUSE before its timer goes on: Esc and 停止 reach the worker at
// once whatever the board sends, and a flood shows at most about 10,000
// lines a second (the event queue drops the rest and says how many).
constexpr std::size_t DRAIN_SLICE = 256;
constexpr std::chrono::milliseconds DRAIN_PAUSE{25};

}  // namespace

void HandGUI::_poll_rx() {
  // During the pause the drain's own timer goes on; a wake-up or a deadline
  // meanwhile has nothing to add.
  if (drain_timer_->isActive()) return;
  const quenvaro::session::Connection::Slice slice = connection_.take(DRAIN_SLICE);
  // The lines of one drain go into the log together: laying out and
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
    lines << QString::fromStdString(quenvaro::session::dropped_responses_text(slice.dropped));
  }
  if (const auto overdue = connection_.overdue()) lines << QString::fromStdString(*overdue);
  log_lines(lines);
  after_drain();
  show_status();
  if (slice.more) drain_timer_->start(DRAIN_PAUSE);

  const auto deadline = connection_.next_deadline();
  if (!deadline) {
    deadline_timer_->stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - connection_.now());
  deadline_timer_->start(static_cast<int>(std::max<std::int64_t>(0, wait.count())));
}
