// The board side of a pseudo-terminal, read frame by frame (AA id N payload
// check) on a thread of its own, so the window's event loop can run while a
// benchmark waits for what reaches the wire.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "support/pty_pair.h"

namespace quenvaro::bench {

class WireWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WireWatch(testing::PtyPair& board) : board_(board), thread_([this] { read_frames(); }) {}
  ~WireWatch() {
    stop_ = true;
    thread_.join();
  }
  WireWatch(const WireWatch&) = delete;
  WireWatch& operator=(const WireWatch&) = delete;

  std::size_t frames() const { return frames_; }
  // When the last frame, and the last frame of command `id`, came whole.
  Clock::time_point last_frame() const {
    const std::lock_guard guard(mutex_);
    return last_;
  }
  Clock::time_point last_frame_of(std::uint8_t id) const {
    const std::lock_guard guard(mutex_);
    return last_of_[id];
  }

 private:
  void read_frames() {
    using namespace std::chrono_literals;
    while (!stop_) {
      const Bytes head = board_.read(3, 100ms);
      if (head.size() < 3) continue;
      board_.read(head[2] + 1u, 1s);
      const auto now = Clock::now();
      const std::lock_guard guard(mutex_);
      last_ = now;
      last_of_[head[1]] = now;
      ++frames_;
    }
  }

  testing::PtyPair& board_;
  mutable std::mutex mutex_;
  Clock::time_point last_{};
  std::array<Clock::time_point, 256> last_of_{};
  std::atomic<std::size_t> frames_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quenvaro::bench
