// The worker's one place to sleep: until the port has something to say, a
// command (or a stop request) comes, or a deadline passes. Nothing wakes it
// otherwise, so an idle connection costs no wake-ups.
#pragma once

#include <chrono>
#include <optional>

namespace quenvaro {

// What the port's descriptor showed when the wait ended.
struct PortReadiness {
  bool readable = false;  // bytes are waiting
  bool failed = false;    // hung up, failed or no longer valid (POLLHUP, POLLERR, POLLNVAL)
};

class Wakeup {
 public:
  Wakeup();  // throws std::system_error if the system has no descriptor left
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  // Ends the current or the next wait(). Any thread; never blocks.
  void signal();

  // Sleeps until `port_fd` is readable or failed, signal() was called since
  // the last wait, or `until` has passed (never, when empty). A port_fd of -1
  // is not watched. One thread waits at a time.
  PortReadiness wait(int port_fd, std::optional<std::chrono::steady_clock::time_point> until);

 private:
  int fd_;
};

}  // namespace quenvaro
