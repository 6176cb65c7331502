// Serial port on POSIX termios: raw mode, 8N1, no flow control, opened
// exclusively (TIOCEXCL and a non-blocking flock, which also holds for root).
// Input that waited from before the open is thrown away; the settings found
// at the open are put back at close.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

#include "link/port_descriptor.h"
#include "link/serial_port.h"
#include "ports/tty_device.h"

namespace quenvaro {

class PosixSerialPort final : public SerialPort {
 public:
  // Throws SerialError (PortOperation::Open). Opens only a serial line:
  // a terminal line of the tty subsystem that no session has as its
  // terminal, not the kernel's console, not /dev/tty, /dev/console, ptmx or
  // a virtual console, and, reached through a link, a pseudo-terminal only
  // when it is this user's (ports::TerminalsInUse; otherwise not opened at
  // all: ENOTTY, or LinkErrc::NotSerial with the refusal). Another process
  // with the device open makes it fail with EBUSY, the holders in the
  // failure. The device is checked again on the open descriptor before any
  // setting is changed: a link swapped in between is closed untouched
  // (LinkErrc::DeviceChanged). Published boards are no concern of this
  // class: session::open_hand_port checks them around it. `roots` is where
  // sysfs and /proc are.
  PosixSerialPort(std::string name, const PortSettings& settings,
                  const ports::SystemRoots& roots = {});
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  std::size_t bytes_waiting() override;
  Bytes read(std::size_t max) override;
  void write(ByteView bytes) override;
  std::size_t overruns() override;
  // Puts back the terminal settings found at the open, then closes.
  void close() override;
  int poll_fd() const override { return fd_.get(); }
  bool is_open() const override { return fd_.get() >= 0; }
  const std::string& name() const override { return fd_.port(); }

 private:
  PortDescriptor fd_;  // its name is the port's
  PortSettings settings_;
  std::optional<termios> found_settings_;  // as the open found them, for close()
  // The line's overrun count at the last look; none when it keeps no count.
  std::optional<std::uint64_t> overruns_seen_;
};

// The POSIX port behind a pointer; open_port picks it for device names.
std::unique_ptr<SerialPort> open_posix_port(const std::string& name, const PortSettings& settings);

}  // namespace quenvaro
