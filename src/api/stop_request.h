// Hand::stop() from any thread, as the run engine's interrupt: request()
// sets a flag and wakes the descriptor the run polls; the run take()s it,
// writes the stop and ends with 128 (Errc::Stopped). The program's own
// cancel descriptor (Options::cancel_fd), when given, is polled beside it
// through one epoll set and never read.
#pragma once

#include <atomic>
#include <optional>

#include "ctl/interrupts.h"

namespace quenvaro::api {

class StopRequest final : public ctl::Interrupts {
 public:
  // `cancel_fd`: -1 for none. Throws std::system_error.
  explicit StopRequest(int cancel_fd = -1);
  ~StopRequest() override;
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Any thread.
  void request() noexcept;
  // Whether a request waits, taking it; the thread using the Hand.
  bool take_request() noexcept { return requested_.exchange(false); }
  bool pending() const noexcept override { return requested_.load(); }

  // Readable while a request waits or the cancel descriptor is readable.
  int fd() const override { return polled_; }
  // 0 for a request or a cancel (the run ends with 128 + 0), and empties
  // the request's descriptor.
  std::optional<int> take() override;
  // A stop asked for twice is one stop; the host program goes on.
  bool second_ends_process() const override { return false; }

 private:
  bool cancelled() const;

  int fd_ = -1;      // the eventfd request() writes
  int cancel_ = -1;  // the program's, not owned
  int polled_ = -1;  // fd_, or an epoll set of fd_ and cancel_
  std::atomic<bool> requested_{false};
};

}  // namespace quenvaro::api
