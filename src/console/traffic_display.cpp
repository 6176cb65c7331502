// The traffic display: brings the worker's link events into the log and
// shows whether the board answers them.
#include <algorithm>
#include <chrono>

#include <QTimer>

#include "console/hand_gui.h"
#include "session/event_text.h"

using quenvaro::LinkEvent;

void HandGUI::_poll_rx() {
  // Drain everything waiting, so the display never falls behind the worker.
  // The lines of one drain go into the log together: laying out and
  // scrolling once for a burst instead of once per line.
  QStringList lines;
  while (auto event = _worker.rx_queue.try_pop()) {
    if (const auto text = quenvaro::session::event_text(*event)) {
      lines << QString::fromStdString(*text);
    }
    _note_event(*event);
    // Events of an earlier connection are shown, never judged: neither a
    // late failure nor a late response speaks for the current one.
    if (!_connected || event->connection != _worker.connection_id()) continue;
    _tracker.feed(*event);
    if (event->kind == LinkEvent::Kind::ERROR || event->kind == LinkEvent::Kind::LOST) {
      _log_lines(lines);  // its lines come before the disconnect's
      lines.clear();
      _disconnect();
    }
  }
  if (_connected) {
    const auto overdue = _tracker.newly_overdue(std::chrono::steady_clock::now());
    if (!overdue.empty()) lines << QString::fromStdString(quenvaro::session::overdue_text(overdue));
  }
  _log_lines(lines);
  _after_drain();
  _show_status();

  const auto deadline = _connected ? _tracker.next_deadline() : std::nullopt;
  if (!deadline) {
    _deadline_timer->stop();
    return;
  }
  const auto wait =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  _deadline_timer->start(static_cast<int>(std::max<std::int64_t>(0, wait.count())));
}
