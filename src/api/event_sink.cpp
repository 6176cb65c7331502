/*
 * Turns the run engine's output into quenvaro::Event values and hands each one to a single place:
 * the program's handler if one is set, or else a bounded queue that take_kept() drains. Link
 * events keep their own time, while lines and errors are stamped with steady_clock when they
 * arrive. error() also records its text as last_error_, which HandCore reads as the reason of a
 * failure.
 */
#include "event_sink.h"

#include <chrono>
#include <utility>

#include "session/event_text.h"

namespace quenvaro::api {

void EventSink::event(const LinkEvent& event) {
  Event e;
  e.time = event.time;
  e.text = session::event_text(event).value_or(std::string());
  switch (event.kind) {
    case LinkEvent::Kind::TX:
      e.kind = Event::Kind::Sent;
      e.bytes = event.bytes;
      break;
    case LinkEvent::Kind::RX:
      e.kind = Event::Kind::Received;
      e.bytes = event.bytes;
      // Command and status are read from bytes 1 and 2 only when response_valid accepts the frame;
      // otherwise both stay at their defaults.
      if (response_valid(event.bytes)) {
        e.command = event.bytes[1];
        e.status = event.bytes[2];
      }
      break;
    case LinkEvent::Kind::Error:
      e.kind = Event::Kind::WriteFailed;
      e.reason = event.message;
      break;
    case LinkEvent::Kind::Lost:
      e.kind = Event::Kind::Lost;
      e.reason = event.message;
      break;
    case LinkEvent::Kind::Discarded:
      e.kind = Event::Kind::Discarded;
      e.count = event.count;
      break;
  }
  deliver(std::move(e));
}

void EventSink::message(std::string_view text) {
  Event e;
  e.time = std::chrono::steady_clock::now();
  e.text = text;
  deliver(std::move(e));
}

void EventSink::error(std::string_view text) {
  last_error_ = text;
  Event e;
  e.kind = Event::Kind::Error;
  e.time = std::chrono::steady_clock::now();
  e.text = text;
  deliver(std::move(e));
}

std::vector<Event> EventSink::take_kept() {
  std::vector<Event> out(std::make_move_iterator(kept_.begin()),
                         std::make_move_iterator(kept_.end()));
  kept_.clear();
  return out;
}

void EventSink::deliver(Event event) {
  if (handler_) {
    handler_(event);
    return;
  }
  // Once MAX_KEPT_EVENTS are kept, the oldest is dropped before each push, so the queue holds the
  // newest events.
  if (kept_.size() == Hand::MAX_KEPT_EVENTS) kept_.pop_front();
  kept_.push_back(std::move(event));
}

}  // namespace quenvaro::api
