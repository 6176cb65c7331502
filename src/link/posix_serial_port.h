// Serial port on POSIX termios: raw mode, 8N1, no flow control, opened
// exclusively (TIOCEXCL and a non-blocking flock, which also holds for root).
#pragma once

#include <atomic>

#include "link/serial_port.h"

namespace quenvaro {

class PosixSerialPort final : public SerialPort {
 public:
  // Throws SerialError (see open_failure). A port in this user's ports
  // directory opens only when it is a simulated board of this user
  // (ports::board_terminal, checked again on the open descriptor before any
  // setting is changed); otherwise it is closed untouched and the error is
  // LinkErrc::NotABoard, "<port>: 不是本用户的模拟控制板".
  PosixSerialPort(std::string name, const PortSettings& settings);
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  std::size_t bytes_waiting() override;
  Bytes read(std::size_t max) override;
  void write(ByteView bytes) override;
  void close() override;
  int poll_fd() const override { return fd_.load(); }
  bool is_open() const override { return fd_.load() >= 0; }
  const std::string& name() const override { return name_; }

 private:
  int checked_fd() const;
  // Throws the SerialError for `err`; `fallback` says what was being done,
  // for an errno the table has no text for.
  [[noreturn]] void fail(const char* fallback, int err) const;

  std::string name_;
  PortSettings settings_;
  std::atomic<int> fd_{-1};
};

// The failure of opening `name` with `err`: the table's text (busy, not
// present, not a serial port, ...), for permissions the advice of
// permission_hint.
SerialError open_failure(const std::string& name, int err);

// The POSIX port as a PortOpener; open_port (the default) picks it for device names.
std::unique_ptr<SerialPort> open_posix_port(const std::string& name, const PortSettings& settings);

}  // namespace quenvaro
