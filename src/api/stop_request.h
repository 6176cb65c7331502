// Hand::stop() from any thread, as the run engine's interrupt: request()
// sets a flag and wakes the descriptor the run polls; the run take()s it,
// writes the stop and ends with 128 (Errc::Stopped).
#pragma once

#include <atomic>
#include <optional>

#include "ctl/interrupts.h"

namespace quenvaro::api {

class StopRequest final : public ctl::Interrupts {
 public:
  StopRequest();  // throws std::system_error
  ~StopRequest() override;

  // Any thread.
  void request() noexcept;
  // Whether a request waits, taking it; the thread using the Hand.
  bool take_request() noexcept { return requested_.exchange(false); }
  bool pending() const noexcept { return requested_.load(); }

  int fd() const override { return fd_; }
  // 0 for a request (the run ends with 128 + 0), and empties the descriptor.
  std::optional<int> take() override;
  // A stop asked for twice is one stop; the host program goes on.
  bool second_ends_process() const override { return false; }

 private:
  int fd_ = -1;
  std::atomic<bool> requested_{false};
};

}  // namespace quenvaro::api
