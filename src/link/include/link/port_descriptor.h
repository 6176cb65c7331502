// The open descriptor of a port, as both kinds of port hold it: close() may
// take it from another thread while the worker uses it, and every failure
// on it is told as the port's SerialError with the operation that failed.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "link/serial_error.h"
#include "link/serial_port.h"

namespace quenvaro {

class PortDescriptor {
 public:
  explicit PortDescriptor(std::string port) : port_(std::move(port)) {}
  PortDescriptor(const PortDescriptor&) = delete;
  PortDescriptor& operator=(const PortDescriptor&) = delete;

  const std::string& port() const { return port_; }
  void hold(int fd) { fd_.store(fd); }
  // -1 once closed.
  int get() const { return fd_.load(); }
  // Takes the descriptor for closing; -1 when another close took it first.
  int release() { return fd_.exchange(-1); }

  // The descriptor for `operation`; fails with EBADF once closed.
  int checked(PortOperation operation) const;
  [[noreturn]] void fail(PortOperation operation, int err) const;

  // Writes every byte with `write_some` (which returns as write(2) does),
  // waiting for room until `timeout` has passed, then fails with ETIMEDOUT.
  using WriteSome = std::function<ssize_t(int fd, const std::uint8_t* data, std::size_t size)>;
  void write_all(ByteView bytes, std::chrono::milliseconds timeout,
                 const WriteSome& write_some) const;

 private:
  std::string port_;
  std::atomic<int> fd_{-1};
};

// poll(2) for `events` on one descriptor, EINTR retried: its revents, 0 when
// the time ran out, -1 on failure (errno set).
int poll_for(int fd, short events, std::chrono::milliseconds timeout);
// The same, ended early when `cancel_fd` (unless -1) turns readable: then -1
// with errno ECANCELED. `fd` -1 makes it a pause that a cancel cuts short.
int poll_for(int fd, short events, std::chrono::milliseconds timeout, int cancel_fd);

}  // namespace quenvaro
