// Serial port on POSIX termios: raw mode, 8N1, no flow control, opened
// exclusively (TIOCEXCL and a non-blocking flock, which also holds for root).
#pragma once

#include <atomic>

#include "link/serial_port.h"

namespace quenvaro {

class PosixSerialPort final : public SerialPort {
 public:
  // Throws SerialError with the port, the system's reason and a hint
  // (permission group, busy, not present).
  PosixSerialPort(std::string name, const PortSettings& settings);
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  std::size_t bytes_waiting() override;
  Bytes read(std::size_t max) override;
  void write(ByteView bytes) override;
  void close() override;
  bool is_open() const override { return fd_.load() >= 0; }
  const std::string& name() const override { return name_; }

 private:
  int checked_fd() const;
  [[noreturn]] void fail(const std::string& what, int err) const;

  std::string name_;
  PortSettings settings_;
  std::atomic<int> fd_{-1};
};

// The message of a failed open: the port, the system's reason and what helps
// (the owning group for permissions, another program for busy, unplugged).
std::string describe_open_failure(const std::string& name, int err);

// The default PortOpener.
std::unique_ptr<SerialPort> open_posix_port(const std::string& name, const PortSettings& settings);

}  // namespace quenvaro
