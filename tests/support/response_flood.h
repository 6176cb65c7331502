// A board that sends faster than any UART (a USB CDC device ignores the baud
// rate): numbered valid responses written into a pseudo-terminal's master as
// fast as the kernel takes them, on a thread of its own, until stopped.
// Another thread may read the master meanwhile (the frames the console
// writes).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "protocol/protocol.h"

namespace quenvaro::testing {

class ResponseFlood {
 public:
  // Numbers repeat after this many responses.
  static constexpr std::uint64_t PERIOD = std::uint64_t{256} * 0xD0;

  // Starts at once; ends on its own after `limit`, so that a test of a
  // window the flood holds fails instead of hanging.
  ResponseFlood(int fd, std::chrono::milliseconds limit);
  ~ResponseFlood();  // stops
  ResponseFlood(const ResponseFlood&) = delete;
  ResponseFlood& operator=(const ResponseFlood&) = delete;

  // Stops writing (idempotent); returns how many whole responses went in.
  std::size_t stop();
  // Still writing: neither stopped nor past its limit.
  bool running() const { return !stop_ && !ended_; }
  std::size_t written() const { return bytes_ / RESPONSE_SIZE; }

  // The response numbered n: cmd n % 256 and a status 0x20 and up that has
  // no name, so that its log line ("status=0xNN") tells the number back.
  static Bytes response(std::uint64_t n);
  // The number, modulo PERIOD, of the response with this cmd and status.
  static std::uint64_t number(std::uint8_t cmd, std::uint8_t status);

 private:
  void run();

  const int fd_;
  const std::chrono::steady_clock::time_point end_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<std::size_t> bytes_{0};
  std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace quenvaro::testing
