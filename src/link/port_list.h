// Which serial ports are present, by device name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quenvaro {

// Real serial devices (from /sys/class/tty), then serial-named links in /dev
// (see list_serial_links), then ports published by the simulated hand (see
// ports::ports_dir), each group in natural order.
std::vector<std::string> list_ports();

// Serial devices found under a sysfs tty class directory, as "/dev/<name>":
// only entries with a device behind them, and no 8250 placeholders without a
// UART. Parameterised for tests.
std::vector<std::string> list_sysfs_ports(const std::filesystem::path& sys_class_tty);

// Links in dev_dir with a serial device's name (ttyUSB*, ttyACM*, ttyS*, ...)
// that lead to a character device with no entry in sysfs: the way tools such
// as socat or a virtual serial driver put a pseudo-terminal under a serial
// name. Only root can make them there. As "<dev_dir>/<name>", natural order.
std::vector<std::string> list_serial_links(const std::filesystem::path& dev_dir);

// The simulated boards published in dir (see ports::board_terminal: a live
// process of this user holding the master of the linked pseudo-terminal),
// by the link's path, in natural order. The directory is ignored unless it
// belongs to this user and is writable by nobody else.
std::vector<std::string> list_published_ports(const std::filesystem::path& dir);

// "ttyUSB2" before "ttyUSB10": digit runs compare by value (strverscmp, as
// `ls -v` sorts; a run with leading zeros sorts as a fraction, before the
// others).
bool natural_less(const std::string& a, const std::string& b);

}  // namespace quenvaro
