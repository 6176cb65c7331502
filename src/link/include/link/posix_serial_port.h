// Serial port on POSIX termios: raw mode, 8N1, no flow control, opened
// exclusively (TIOCEXCL and a non-blocking flock, which also holds for root).
// Input that waited from before the open is thrown away; the settings found
// at the open are put back at close.
#pragma once

#include <termios.h>

#include <atomic>
#include <optional>

#include "link/serial_port.h"
#include "ports/tty_device.h"

namespace quenvaro {

class PosixSerialPort final : public SerialPort {
 public:
  // Throws SerialError (see open_failure). Opens only a serial line:
  // a terminal line of the tty subsystem that no session has as its
  // terminal, not the kernel's console, not /dev/tty, /dev/console, ptmx or
  // a virtual console, and, reached through a link, a pseudo-terminal only
  // when it is this user's (ports::TerminalsInUse; otherwise not opened at
  // all). Another process with the device open makes it fail with EBUSY,
  // naming the program ("已被其他程序占用（minicom，pid 812）"). The device is
  // checked again on the open descriptor before any setting is changed: a
  // link swapped in between is closed untouched (LinkErrc::DeviceChanged).
  // A port in this user's ports directory opens only when it is a simulated
  // board of this user (ports::check_board, checked again on the open
  // descriptor); otherwise LinkErrc::BoardGone ("模拟控制板已不在运行，请按
  // 刷新 (F5)") for a board that has gone, LinkErrc::NotABoard ("不是本用户的
  // 模拟控制板") for anything else. `roots` is where sysfs and /proc are.
  PosixSerialPort(std::string name, const PortSettings& settings,
                  const ports::SystemRoots& roots = {});
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  std::size_t bytes_waiting() override;
  Bytes read(std::size_t max) override;
  void write(ByteView bytes) override;
  // Puts back the terminal settings found at the open, then closes.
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
  std::optional<termios> found_settings_;  // as the open found them, for close()
};

// The failure of opening `name` with `err`: the table's text (busy, not
// present, not a serial port, ...), for permissions the advice of
// permission_hint.
SerialError open_failure(const std::string& name, int err);

// The POSIX port as a PortOpener; open_port (the default) picks it for device names.
std::unique_ptr<SerialPort> open_posix_port(const std::string& name, const PortSettings& settings);

}  // namespace quenvaro
