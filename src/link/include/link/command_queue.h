// The worker's command queue: filled on the GUI thread (send, send_stop),
// taken one command at a time by the worker thread. Thread-safe; no call
// blocks beyond its short lock. New items are told through the hook given
// at construction (the worker's wake-up).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "link/link_event.h"

namespace quenvaro {

class CommandQueue {
 public:
  // `on_push` runs after every push() and replace_all(), outside the lock,
  // on the pushing thread.
  explicit CommandQueue(std::function<void()> on_push = {}) : on_push_(std::move(on_push)) {}

  // Appends the command, except that a `direct` replaces the last entry when
  // that is a `direct` too (not written yet, since it is still queued): it
  // carries all eight angles, so the newest alone brings the hand to the
  // same pose, and a drag faster than frames go out leaves no steps behind.
  // Every other command keeps its place and its order.
  void push(Command command);

  std::optional<Command> try_pop();

  // Replaces everything queued by the one command make(removed) returns, in
  // one step: the worker takes either an old command or the new one.
  template <typename Make>
  void replace_all(Make make) {
    {
      const std::lock_guard guard(mutex_);
      std::deque<Command> removed;
      removed.swap(items_);
      items_.push_back(make(std::as_const(removed)));
    }
    if (on_push_) on_push_();
  }

  // Empties the queue; returns what it held, in order.
  std::deque<Command> take_all();

  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Command> items_;
  std::function<void()> on_push_;
};

}  // namespace quenvaro
