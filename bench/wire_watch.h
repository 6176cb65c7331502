// The board side of a pseudo-terminal, read frame by frame (AA id N payload
// check) on a thread of its own, so the window's event loop (or a child
// process) can run while a benchmark waits for what reaches the wire. Each
// frame's id and the moment it came whole are kept; with Answer::Ok each is
// answered at once with an OK status response, as a prompt board would.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace quenvaro::bench {

class WireWatch {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Answer { None, Ok };
  struct Frame {
    std::uint8_t id;
    Clock::time_point at;
  };

  explicit WireWatch(testing::PtyPair& board, Answer answer = Answer::None)
      : board_(board), answer_(answer), thread_([this] { read_frames(); }) {}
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
    return seen_.empty() ? Clock::time_point{} : seen_.back().at;
  }
  Clock::time_point last_frame_of(std::uint8_t id) const {
    const std::lock_guard guard(mutex_);
    return last_of_[id];
  }
  // Every frame so far, in the order it came.
  std::vector<Frame> seen() const {
    const std::lock_guard guard(mutex_);
    return seen_;
  }

 private:
  void read_frames() {
    using namespace std::chrono_literals;
    while (!stop_) {
      const Bytes head = board_.read(3, 100ms);
      if (head.size() < 3) continue;
      board_.read(head[2] + 1u, 1s);
      const auto now = Clock::now();
      if (answer_ == Answer::Ok) board_.write(Bytes{0xBB, head[1], 0x00, head[1]});
      const std::lock_guard guard(mutex_);
      seen_.push_back({head[1], now});
      last_of_[head[1]] = now;
      ++frames_;
    }
  }

  testing::PtyPair& board_;
  const Answer answer_;
  mutable std::mutex mutex_;
  std::vector<Frame> seen_;
  std::array<Clock::time_point, 256> last_of_{};
  std::atomic<std::size_t> frames_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quenvaro::bench
