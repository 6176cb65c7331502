#include "session/connection.h"

#include <utility>

#include "session/event_text.h"
#include "session/open_hand_port.h"

namespace quenvaro::session {

namespace {

bool ends_link(const LinkEvent& event) {
  return event.kind == LinkEvent::Kind::Error || event.kind == LinkEvent::Kind::Lost;
}

}  // namespace

Connection::Connection(const TimeSource& time) : time_(time) {}

void Connection::set_listener(std::function<void()> listener) {
  worker_.set_listener(std::move(listener));
}

void Connection::connect(const std::string& port, std::chrono::milliseconds settle,
                         const PortSettings& settings) {
  // Before the open: a device the worker still holds refuses its reopening as busy.
  worker_.disconnect();
  connected_ = false;
  worker_.connect(open_hand_port(port, settings), settle);
  port_ = port;
  tracker_ = {};
  connected_ = true;
}

std::size_t Connection::disconnect() {
  connected_ = false;
  return worker_.disconnect();
}

void Connection::send(std::uint8_t id, Bytes payload) { worker_.send(id, std::move(payload)); }

void Connection::send_stop() { worker_.send_stop(); }

Connection::Slice Connection::take(std::size_t max) {
  EventQueue::Batch batch = worker_.rx_queue.take(max);
  Slice slice;
  slice.more = batch.more;
  slice.dropped = batch.dropped;
  slice.events.reserve(batch.events.size());
  for (LinkEvent& event : batch.events) {
    Taken taken;
    taken.text = event_text(event);
    // An earlier connection's late failure or response speaks not for this
    // one; after the end of this one, neither does anything of it.
    taken.current = connected_ && event.connection == worker_.connection_id();
    if (taken.current) {
      tracker_.feed(event);
      taken.ends = ends_link(event);
      if (taken.ends) connected_ = false;
    }
    taken.event = std::move(event);
    slice.events.push_back(std::move(taken));
  }
  return slice;
}

std::optional<std::string> Connection::overdue() {
  // An answer read late is matched as it comes, not called missing.
  if (!connected_ || behind()) return std::nullopt;
  const std::vector<std::uint8_t> ids = tracker_.newly_overdue(time_.now());
  if (ids.empty()) return std::nullopt;
  return overdue_text(ids);
}

bool Connection::behind() const { return worker_.rx_queue.size() > 0 || worker_.reading_behind(); }

std::optional<Connection::Time> Connection::next_deadline() const {
  // While behind, the worker's next event is the one to wake for.
  if (!connected_ || behind()) return std::nullopt;
  return tracker_.next_deadline();
}

}  // namespace quenvaro::session
