// The console's side of a published pseudo-terminal, scripted: what it
// writes, when each frame went, and every byte that comes back. Opens the
// port as the console does (session::open_hand_port): whoever includes this
// links the session library.
#pragma once

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "link/serial_error.h"
#include "session/open_hand_port.h"

namespace quenvaro::testing {

class ScriptedConsole {
 public:
  using Clock = std::chrono::steady_clock;
  struct Sent {
    Clock::time_point at;
    Bytes frame;
  };

  explicit ScriptedConsole(const std::string& path)
      : port_(session::open_hand_port(path, PortSettings{})) {}

  void send(const Bytes& frame) {
    port_->write(frame);
    sent_.push_back({Clock::now(), frame});
    take();
  }
  // Takes what comes for `time`; false once the far side has hung up.
  bool take_for(std::chrono::milliseconds time) { return take_until(Clock::now() + time); }
  bool take_until(Clock::time_point until) {
    while (Clock::now() < until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      pollfd p{port_->poll_fd(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 10))) > 0 && !take())
        return false;
    }
    return true;
  }
  const std::vector<Sent>& sent() const { return sent_; }
  std::vector<std::string> sent_hex() const {
    std::vector<std::string> lines;
    lines.reserve(sent_.size());
    for (const Sent& s : sent_) lines.push_back(hex_bytes(s.frame));
    return lines;
  }
  const Bytes& received() const { return received_; }

 private:
  bool take() {
    try {
      if (const std::size_t n = port_->bytes_waiting(); n > 0) {
        const Bytes in = port_->read(n);
        received_.insert(received_.end(), in.begin(), in.end());
      }
      return true;
    } catch (const SerialError&) {
      return false;
    }
  }

  std::unique_ptr<SerialPort> port_;
  std::vector<Sent> sent_;
  Bytes received_;
};

}  // namespace quenvaro::testing
