/*
 * Runs a writer thread that fills the descriptor with numbered responses, one block at a time,
 * until stop() or the time limit. The counters are atomics, so the test thread can check progress
 * while the thread writes. stop() sets the flag and joins, so once it returns no more bytes go out
 * and written() is final.
 */
#include "support/response_flood.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace quenvaro::testing {

namespace {

constexpr std::uint64_t BLOCK = 1024;  // responses per write

}  // namespace

ResponseFlood::ResponseFlood(int fd, std::chrono::milliseconds limit)
    : fd_(fd), end_(std::chrono::steady_clock::now() + limit), thread_([this] { run(); }) {}

ResponseFlood::~ResponseFlood() { stop(); }

std::size_t ResponseFlood::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return written();
}

Bytes ResponseFlood::response(std::uint64_t n) {
  // Cmd takes the low byte, and the status takes the count of 256s folded into 0x20 and up: n =
  // 300 gives cmd 44 and status 0x21, and number(44, 0x21) gives 1 * 256 + 44 = 300 back.
  return response_frame(static_cast<std::uint8_t>(n % 256),
                        static_cast<std::uint8_t>(0x20 + n / 256 % 0xD0));
}

std::uint64_t ResponseFlood::number(std::uint8_t cmd, std::uint8_t status) {
  return static_cast<std::uint64_t>(status - 0x20) * 256 + cmd;
}

void ResponseFlood::run() {
  // Non-blocking, so that a stop is seen however full the line is.
  const int flags = ::fcntl(fd_, F_GETFL);
  ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  Bytes block;
  std::uint64_t next = 0;
  std::size_t offset = 0;
  while (!stop_ && std::chrono::steady_clock::now() < end_) {
    // A new block is built only once the last one is fully written, so the stream never skips or
    // repeats a response.
    if (offset == block.size()) {
      block.clear();
      for (std::uint64_t n = next; n < next + BLOCK; ++n) {
        const Bytes r = response(n);
        block.insert(block.end(), r.begin(), r.end());
      }
      next += BLOCK;
      offset = 0;
    }
    pollfd p{fd_, POLLOUT, 0};
    // The 5 ms poll bounds how long a stop or the limit goes unseen on a full line.
    if (::poll(&p, 1, 5) <= 0) continue;
    const ssize_t n = ::write(fd_, block.data() + offset, block.size() - offset);
    if (n <= 0) continue;
    offset += static_cast<std::size_t>(n);
    bytes_ += static_cast<std::size_t>(n);
  }
  // Set before the old flags come back, so running() is false from here on.
  ended_ = true;
  ::fcntl(fd_, F_SETFL, flags);
}

}  // namespace quenvaro::testing
