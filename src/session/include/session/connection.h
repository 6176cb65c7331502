// One connection to the hand as every program holds it: the worker, the
// response tracker, and the rules the console and hand_ctl share on top of
// them. Only events of the current connection, while it lasts, are judged
// (fed to the tracker); every event comes with its log text. The LOST or
// ERROR of the current connection ends it: from that event on nothing is
// judged, and the caller calls disconnect() to stop the worker and learn
// what it threw away. Overdue commands (ResponseTracker::RESPONSE_TIMEOUT
// after they were written, unanswered, judged only once every event read
// has been taken) and responses the port reports lost come as the
// operator's lines.
//
// Use: after each take(), ask overdue() and silent(); wait for the
// listener's wake-up or next_deadline(), whichever comes first, and take
// again.
//
// Threads: one thread (the console's GUI thread, hand_ctl's main thread)
// makes every call; the worker's thread only calls the listener.
// Blocking: connect() while the port settles, disconnect() while the
// worker's thread ends (at most 1 s); nothing else.
// Failures: connect() throws SerialError and leaves the connection as it
// was; a link that fails later shows as the event that ends it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/response_tracker.h"
#include "link/serial_worker.h"
#include "session/time_source.h"

namespace quenvaro::session {

class Connection {
 public:
  using Time = TimeSource::Time;

  // One event taken from the worker.
  struct Taken {
    LinkEvent event;
    std::optional<std::string> text;  // its log line (event_text)
    // Of the current connection, taken while it lasted: the tracker saw it.
    bool current = false;
    bool ends = false;  // the LOST or ERROR that ended the current connection
  };

  // What one take() brought, oldest first.
  struct Slice {
    std::vector<Taken> events;
    // Bytes the port reported lost on the way in (a UART overrun) since the
    // last take (their line is dropped_responses_text).
    std::size_t dropped = 0;
    bool more = false;  // events are left behind the slice
  };

  // Deadlines are read from `time`, which must outlive the connection.
  explicit Connection(const TimeSource& time = steady_time());

  // Called on the worker's thread after each event it queues (see
  // SerialWorker::set_listener). Set it while not connected.
  void set_listener(std::function<void()> listener);

  // The open path, one way down: lets go of any port the worker still holds
  // (as disconnect() would, uncounted: a connection its LOST or ERROR ended,
  // or one still connected), opens `port` with open_hand_port(port,
  // settings) (the published-board check; failures in the operator's words;
  // settings.cancel_fd ends a network port's waits), then hands the open
  // port to the worker (SerialWorker::connect, which waits `settle`: the
  // console's 300 ms; hand_ctl passes 0 and proves the board answers
  // instead) and starts a fresh tracker. Blocks for the open and `settle`.
  // Throws SerialError from the open; then no port is held, nothing is
  // started and connected() is false.
  void connect(const std::string& port,
               std::chrono::milliseconds settle = SerialWorker::DEFAULT_SETTLE,
               const PortSettings& settings = {});
  // Stops the worker and closes the port; the number of unsent commands it
  // threw away. Safe while not connected.
  std::size_t disconnect();
  bool connected() const { return connected_; }
  // The port of the current (or last) connection.
  const std::string& port() const { return port_; }

  // Queued for the worker; dropped while no port is open.
  void send(std::uint8_t id, Bytes payload = {});
  // The stop as the next frame, in place of everything still queued.
  void send_stop();

  // Up to `max` events; never blocks.
  Slice take(std::size_t max);
  // The line for the commands found overdue since the last call, oldest
  // first ("未收到响应: cmd=0x05 等 3 条"); nothing when none is, while not
  // connected, or while behind() (answers count first). Ask it after take().
  std::optional<std::string> overdue();
  // Connected, and a command written has gone unanswered with no answer
  // since (the console's amber "无应答").
  bool silent() const { return connected_ && tracker_.silent(); }
  // Events read wait to be taken, or input waits unread on the port (the
  // worker held back by the full queue): answers may be among them, so no
  // command is judged overdue meanwhile.
  bool behind() const;
  // When the next waiting command falls overdue; nothing while none waits,
  // while behind() or while not connected.
  std::optional<Time> next_deadline() const;
  Time now() const { return time_.now(); }

  // Read-only: the queues and the connection number, for tests and the
  // console's own bookkeeping.
  const SerialWorker& worker() const { return worker_; }

 private:
  const TimeSource& time_;
  SerialWorker worker_;
  ResponseTracker tracker_;
  std::string port_;
  bool connected_ = false;
};

}  // namespace quenvaro::session
