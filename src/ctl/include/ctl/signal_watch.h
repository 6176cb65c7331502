// SIGINT, SIGTERM and SIGHUP as a descriptor for the main loop: blocked for
// the whole process and read through a signalfd, so nothing runs in a
// handler. Make it before any thread starts (threads inherit the mask).
#pragma once

#include <optional>

namespace quenvaro::ctl {

class SignalWatch {
 public:
  SignalWatch();  // throws std::system_error
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable while a signal is pending.
  int fd() const { return fd_; }
  // The number of a pending signal, if any; never blocks.
  std::optional<int> take();

 private:
  int fd_ = -1;
};

}  // namespace quenvaro::ctl
