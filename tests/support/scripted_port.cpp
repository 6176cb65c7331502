/*
 * Feeds a script of timed arrivals into a buffer as the virtual clock reaches them. bytes_waiting
 * and read both deliver what is due first, and only read moves the clock, only when nothing is
 * waiting.
 */
#include "support/scripted_port.h"

#include <algorithm>

namespace quenvaro::testing {

ScriptedPort::ScriptedPort(std::vector<Arrival> arrivals, std::chrono::milliseconds read_timeout)
    : arrivals_(std::move(arrivals)), read_timeout_(read_timeout) {
  // Stable, so arrivals at the same time keep their script order and their bytes join in that
  // order.
  std::stable_sort(arrivals_.begin(), arrivals_.end(),
                   [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
}

void ScriptedPort::deliver_due() {
  // Arrivals at or before the clock are due; next_ only moves forward, so each arrival is
  // delivered once.
  while (next_ < arrivals_.size() && arrivals_[next_].at <= clock_) {
    const Bytes& bytes = arrivals_[next_++].bytes;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  }
}

std::size_t ScriptedPort::bytes_waiting() {
  deliver_due();
  return buffer_.size();
}

Bytes ScriptedPort::read(std::size_t max) {
  deliver_due();
  if (buffer_.empty()) {
    const bool arrives_in_time =
        next_ < arrivals_.size() && arrivals_[next_].at <= clock_ + read_timeout_;
    // With the clock at 0 and a 100 ms timeout, an arrival at 40 ms moves the clock to 40 and is
    // read, while one at 150 ms moves it to 100 and the read returns empty.
    clock_ = arrives_in_time ? arrivals_[next_].at : clock_ + read_timeout_;
    deliver_due();
  }
  const std::size_t n = std::min(max, buffer_.size());
  Bytes out(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

}  // namespace quenvaro::testing
