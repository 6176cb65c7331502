// The worker's event queue: filled by the worker thread, drained by the
// window on the GUI thread. Thread-safe; no call blocks beyond its short
// lock.
//
// Bounded for responses: a board that sends faster than any UART (a USB CDC
// device ignores the baud rate; a pty bridge) must not fill memory or bury
// the window. At most `response_capacity` RX events wait; an RX event
// beyond that is dropped and counted, and the count goes with the next
// take(). Every other kind (TX, ERROR, LOST, DISCARDED) is always queued:
// they come at most one per frame written, and the window must see them.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "link/link_event.h"

namespace quenvaro {

class EventQueue {
 public:
  // About 100 ms of what the window shows of a flood; a few hundred KiB.
  static constexpr std::size_t RESPONSE_CAPACITY = 1024;

  explicit EventQueue(std::size_t response_capacity = RESPONSE_CAPACITY)
      : capacity_(response_capacity) {}

  // Queues the event; false when it was a response dropped for want of room.
  bool push(LinkEvent event);

  std::optional<LinkEvent> try_pop();

  struct Batch {
    std::vector<LinkEvent> events;  // oldest first
    std::size_t dropped = 0;        // responses dropped since the last take()
    bool more = false;              // events are left behind the batch
  };
  // Up to `max` events, and the responses dropped since the last take().
  Batch take(std::size_t max);

  // Empties the queue; returns what it held, in order.
  std::deque<LinkEvent> take_all();

  std::size_t size() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<LinkEvent> items_;
  std::size_t responses_ = 0;  // RX events in items_
  std::size_t dropped_ = 0;
};

}  // namespace quenvaro
