// SIGINT, SIGTERM and SIGHUP as a descriptor for the main loop: blocked for
// the whole process and read through a signalfd, so nothing runs in a
// handler. Make it before any thread starts (threads inherit the mask).
#pragma once

#include <optional>

#include "ctl/interrupts.h"

namespace quenvaro::ctl {

class SignalWatch final : public Interrupts {
 public:
  SignalWatch();  // throws std::system_error
  ~SignalWatch() override;

  // Readable while a signal is pending.
  int fd() const override { return fd_; }
  // The number of a pending signal, if any; never blocks.
  std::optional<int> take() override;

 private:
  int fd_ = -1;
};

}  // namespace quenvaro::ctl
