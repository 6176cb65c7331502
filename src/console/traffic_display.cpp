// The traffic display: brings the worker's link events into the log.
#include <QTimer>

#include "console/hand_gui.h"
#include "console/log_format.h"

namespace {
constexpr int POLL_INTERVAL_MS = 100;
}

void HandGUI::_poll_rx() {
  // Drain everything waiting, so the display never falls behind the worker.
  // The lines of one drain go into the log together: laying out and
  // scrolling once for a burst instead of once per line.
  QStringList lines;
  while (auto event = _worker.rx_queue.try_pop()) {
    if (const auto text = quenvaro::console::event_text(*event)) {
      lines << QString::fromStdString(*text);
    }
    // A failed write or a lost port means the board is gone; only the
    // current connection's failure may close it, not a late one from an
    // earlier connection.
    const bool failed = event->kind == quenvaro::LinkEvent::Kind::ERROR ||
                        event->kind == quenvaro::LinkEvent::Kind::LOST;
    if (failed && _connected && event->connection == _worker.connection_id()) {
      _log_lines(lines);  // its lines come before the disconnect's
      lines.clear();
      _toggle_connect();
    }
  }
  _log_lines(lines);
  _poll_timer->start(POLL_INTERVAL_MS);
}
