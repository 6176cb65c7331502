// A serial port that serves a scripted byte stream on a virtual clock, for
// the read step's tests and fuzzing: bytes arrive at given times, and a read
// with nothing waiting advances the clock to the next arrival or by the read
// timeout, as a real port's wait would.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

#include "link/serial_port.h"

namespace quenvaro::testing {

class ScriptedPort final : public SerialPort {
 public:
  using Time = std::chrono::steady_clock::time_point;
  struct Arrival {
    std::chrono::milliseconds at;  // since the script's start
    Bytes bytes;
  };

  explicit ScriptedPort(std::vector<Arrival> arrivals,
                        std::chrono::milliseconds read_timeout = std::chrono::milliseconds(100));

  Time now() const { return Time{} + clock_; }
  void advance(std::chrono::milliseconds step) { clock_ += step; }
  // To `at` since the script's start; never backwards.
  void advance_to(std::chrono::milliseconds at) { clock_ = std::max(clock_, at); }
  // Everything has arrived and has been read.
  bool exhausted() const { return next_ == arrivals_.size() && buffer_.empty(); }

  std::size_t bytes_waiting() override;
  Bytes read(std::size_t max) override;
  void write(ByteView bytes) override {
    written_.insert(written_.end(), bytes.begin(), bytes.end());
  }
  void close() override { open_ = false; }
  int poll_fd() const override { return -1; }  // read on the virtual clock only
  bool is_open() const override { return open_; }
  const std::string& name() const override { return name_; }

 private:
  void deliver_due();

  std::vector<Arrival> arrivals_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds clock_{0};
  std::size_t next_ = 0;
  std::deque<std::uint8_t> buffer_;
  Bytes written_;
  bool open_ = true;
  std::string name_ = "scripted";
};

}  // namespace quenvaro::testing
