// Unbounded thread-safe FIFO with a take that waits for a bounded time and a
// take that does not wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace quenvaro {

template <typename T>
class BlockingQueue {
 public:
  void push(T value) {
    {
      const std::lock_guard guard(mutex_);
      items_.push_back(std::move(value));
    }
    ready_.notify_one();
  }

  // Waits at most `timeout` for an item.
  template <typename Rep, typename Period>
  std::optional<T> pop_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock guard(mutex_);
    if (!ready_.wait_for(guard, timeout, [this] { return !items_.empty(); })) return std::nullopt;
    return take_front();
  }

  std::optional<T> try_pop() {
    const std::lock_guard guard(mutex_);
    if (items_.empty()) return std::nullopt;
    return take_front();
  }

  std::size_t size() const {
    const std::lock_guard guard(mutex_);
    return items_.size();
  }

 private:
  T take_front() {
    T value = std::move(items_.front());
    items_.pop_front();
    return value;
  }

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
};

}  // namespace quenvaro
