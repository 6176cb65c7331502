// The worker's event queue: filled by the worker thread, drained by the
// window (or hand_ctl) on its own thread. Thread-safe; no call blocks beyond
// its short lock.
//
// Bounded by backpressure, not by loss: every event pushed is kept, and the
// worker asks room() before it reads. Once `response_capacity` RX events
// wait, room() is 0 and the worker stops reading the port; what the board
// sends meanwhile waits in the terminal and the device (a pty writer blocks,
// a USB CDC device is throttled by the host). When the consumer has taken
// the queue down to half of that, on_room is called (on the consumer's
// thread, outside the lock) and reading goes on in large steps. Other kinds
// (TX, ERROR, LOST, DISCARDED) never count: they come at most one per frame
// written.
//
// What the system itself reports lost on the way in (a UART overrun) is
// counted with count_lost() and goes with the next take().
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "link/link_event.h"

namespace quenvaro {

class EventQueue {
 public:
  // About 50 ms of what the window shows of a flood; some 200 KiB.
  static constexpr std::size_t RESPONSE_CAPACITY = 2048;

  explicit EventQueue(std::function<void()> on_room = {},
                      std::size_t response_capacity = RESPONSE_CAPACITY)
      : capacity_(response_capacity), on_room_(std::move(on_room)) {}

  // Always queued: the worker read it, so it is kept.
  void push(LinkEvent event);
  // How many more responses the worker may read now; 0 from the moment the
  // queue is full until it is taken down to half.
  std::size_t room() const;
  // Responses (or bytes of them) the port says it lost before we read them.
  void count_lost(std::size_t count);

  std::optional<LinkEvent> try_pop();

  struct Batch {
    std::vector<LinkEvent> events;  // oldest first
    std::size_t dropped = 0;        // count_lost() since the last take()
    bool more = false;              // events are left behind the batch
  };
  // Up to `max` events, and what was lost since the last take().
  Batch take(std::size_t max);

  // Empties the queue; returns what it held, in order.
  std::deque<LinkEvent> take_all();

  std::size_t size() const;

 private:
  // Under the lock, after removing: whether reading may go on again.
  bool reopened();
  void removed(const LinkEvent& event);

  const std::size_t capacity_;
  const std::function<void()> on_room_;
  mutable std::mutex mutex_;
  std::deque<LinkEvent> items_;
  std::size_t responses_ = 0;  // RX events in items_
  bool full_ = false;          // reached capacity_, not yet taken down to half
  std::size_t lost_ = 0;
};

}  // namespace quenvaro
