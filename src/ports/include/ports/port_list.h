// Which serial ports are present, in the order an operator most likely
// wants them, each with what the system tells about it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ports/tty_device.h"

namespace quenvaro::ports {

// The groups of the list, in their order.
enum class PortKind {
  Usb,        // a USB serial adapter (ttyUSB, ttyACM, ...)
  Serial,     // another serial device with hardware behind it (a UART on the board)
  DevLink,    // a serial-named link in /dev to a terminal line (socat pty,link=...)
  Published,  // a simulated board in this user's ports directory
};

// A USB adapter as sysfs describes it; empty fields where it says nothing.
struct UsbDetails {
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::string by_id;  // its /dev/serial/by-id link, the one name that survives replugging
};

struct PortInfo {
  // A name alone is a serial device: the seam tests and benchmarks fill.
  PortInfo(std::string path_bytes, PortKind port_kind = PortKind::Serial, UsbDetails details = {})
      : path(std::move(path_bytes)), kind(port_kind), usb(std::move(details)) {}

  std::string path;  // the bytes that open it
  PortKind kind = PortKind::Serial;
  UsbDetails usb;  // for PortKind::Usb
  // For PortKind::Published: the port a bridge (or hand_ctl record) relays
  // to; empty for a simulated board (published_bridge_url).
  std::string bridge_url;
};

// Where the lister looks; tests point these at trees of their own.
struct PortRoots {
  SystemRoots system;
  std::filesystem::path ports_dir;  // this user's published boards
};
PortRoots system_port_roots();  // /sys, /proc, /dev and ports_dir()

// The ports a connect would open (PosixSerialPort's checks, without opening
// anything), grouped by kind in the order of PortKind, each group in natural
// order: USB and other serial devices from sysfs, leaving out the legacy
// ttyS ports with no UART behind them (their type is 0); then serial-named
// links in `dev` (see list_serial_links) to a device sysfs did not report;
// then the published boards. Never lists a session's terminal, the kernel's
// console, /dev/tty, ptmx or a virtual console.
std::vector<PortInfo> list_port_infos(const PortRoots& roots);
std::vector<PortInfo> list_port_infos();  // on the system's own roots

// The paths of list_port_infos(), in its order.
std::vector<std::string> list_ports();

// Serial devices found under <sys>/class/tty, as "<dev>/<name>": only entries
// with a device behind them, and no 8250 placeholders without a UART, in
// natural order.
std::vector<PortInfo> list_sysfs_ports(const SystemRoots& roots);

// Links in dev_dir with a serial device's name (ttyUSB*, ttyACM*, ttyS*, ...)
// that lead to a character device: the way tools such as socat or a virtual
// serial driver put a pseudo-terminal under a serial name. Only root can make
// them there. As "<dev_dir>/<name>", natural order, unchecked.
std::vector<std::string> list_serial_links(const std::filesystem::path& dev_dir);

// The simulated boards published in dir (see board_terminal: a live
// process of this user holding the master of the linked pseudo-terminal),
// by the link's path, in natural order. The directory is ignored unless it
// belongs to this user and is writable by nobody else.
std::vector<std::string> list_published_ports(const std::filesystem::path& dir);

// "ttyUSB2" before "ttyUSB10": digit runs compare by value (strverscmp, as
// `ls -v` sorts; a run with leading zeros sorts as a fraction, before the
// others).
bool natural_less(const std::string& a, const std::string& b);

}  // namespace quenvaro::ports
