// A listening TCP socket on 127.0.0.1 at a port the kernel picks, closed at
// destruction: the server end of the network tests.
#pragma once

#include <cstdint>

namespace quenvaro::testing {

class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog);  // fails the test when it cannot listen
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }
  // Connects a new socket to it and hands it over (the caller closes it);
  // -1 when that fails.
  int connect_to() const;

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

}  // namespace quenvaro::testing
