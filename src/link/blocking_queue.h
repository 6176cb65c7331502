// Unbounded thread-safe FIFO. Its consumer does not block on it: it takes
// what is there, and learns of new items through the hook given at
// construction (the worker's wake-up, for instance).
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace quenvaro {

template <typename T>
class BlockingQueue {
 public:
  // `on_push` runs after every push() and replace_all(), outside the lock,
  // on the pushing thread.
  explicit BlockingQueue(std::function<void()> on_push = {}) : on_push_(std::move(on_push)) {}

  void push(T value) {
    {
      const std::lock_guard guard(mutex_);
      items_.push_back(std::move(value));
    }
    if (on_push_) on_push_();
  }

  std::optional<T> try_pop() {
    const std::lock_guard guard(mutex_);
    if (items_.empty()) return std::nullopt;
    T value = std::move(items_.front());
    items_.pop_front();
    return value;
  }

  // Replaces everything queued by the one item make(removed items) returns,
  // in one step: a consumer sees either the old items or the new one.
  template <typename Make>
  void replace_all(Make make) {
    {
      const std::lock_guard guard(mutex_);
      std::deque<T> removed;
      removed.swap(items_);
      items_.push_back(make(std::move(removed)));
    }
    if (on_push_) on_push_();
  }

  // Empties the queue; returns what it held, in order.
  std::deque<T> take_all() {
    const std::lock_guard guard(mutex_);
    std::deque<T> removed;
    removed.swap(items_);
    return removed;
  }

  std::size_t size() const {
    const std::lock_guard guard(mutex_);
    return items_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
  std::function<void()> on_push_;
};

}  // namespace quenvaro
