// The traffic display: brings the worker's link events into the log and
// shows whether the board answers them.
#include <algorithm>
#include <chrono>

#include <QTimer>

#include "console/hand_gui.h"
#include "session/event_text.h"

using quenvaro::LinkEvent;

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
  if (_drain_timer->isActive()) return;
  auto batch = _worker.rx_queue.take(DRAIN_SLICE);
  // The lines of one drain go into the log together: laying out and
  // scrolling once for a burst instead of once per line.
  QStringList lines;
  for (const LinkEvent& event : batch.events) {
    if (const auto text = quenvaro::session::event_text(event)) {
      lines << QString::fromStdString(*text);
    }
    _note_event(event);
    // Events of an earlier connection are shown, never judged: neither a
    // late failure nor a late response speaks for the current one.
    if (!_connected || event.connection != _worker.connection_id()) continue;
    _tracker.feed(event);
    if (event.kind == LinkEvent::Kind::ERROR || event.kind == LinkEvent::Kind::LOST) {
      _log_lines(lines);  // its lines come before the disconnect's
      lines.clear();
      _disconnect();
    }
  }
  if (batch.dropped > 0) {
    lines << QString::fromStdString(quenvaro::session::dropped_responses_text(batch.dropped));
  }
  if (_connected) {
    const auto overdue = _tracker.newly_overdue(std::chrono::steady_clock::now());
    if (!overdue.empty()) lines << QString::fromStdString(quenvaro::session::overdue_text(overdue));
  }
  _log_lines(lines);
  _after_drain();
  _show_status();
  if (batch.more) _drain_timer->start(DRAIN_PAUSE);

  const auto deadline = _connected ? _tracker.next_deadline() : std::nullopt;
  if (!deadline) {
    _deadline_timer->stop();
    return;
  }
  const auto wait =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  _deadline_timer->start(static_cast<int>(std::max<std::int64_t>(0, wait.count())));
}
