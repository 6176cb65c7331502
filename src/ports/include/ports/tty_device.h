// Whether a character device may be opened as a serial port: a terminal
// line of the tty subsystem that no session uses, that is not the kernel's
// console and not one of the special terminals. Everything else (someone's
// terminal, /dev/tty, /dev/null, a FIFO) the console neither lists nor opens.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace quenvaro::ports {

// Where the system describes itself; tests point these at a tree of their own.
struct SystemRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path proc = "/proc";
  std::filesystem::path dev = "/dev";
};

enum class DeviceRefusal {
  NotSerial,        // not a character device of the tty subsystem, or /dev/tty, ptmx, a VT
  SessionTerminal,  // the controlling terminal of some process
  KernelConsole,    // named in /sys/class/tty/console/active
  OtherUsersPty,    // a pseudo-terminal of another user, reached through a link
};

// The terminals in use, read once from sysfs and /proc for a listing or an
// open. Processes of other users count too: /proc/<pid>/stat is readable to
// everyone.
class TerminalsInUse {
 public:
  explicit TerminalsInUse(const SystemRoots& roots);

  // Why the device `st` describes (as stat or fstat gave it) is no serial
  // port the console may use; nothing when it is one. behind_link: it was
  // reached through a symlink, which only a pseudo-terminal of this user may
  // lead to.
  std::optional<DeviceRefusal> refusal(const struct stat& st, bool behind_link) const;
  // The same for a device already known to be a terminal line (listed in
  // <sys>/class/tty): the special terminals, the console, a session's.
  std::optional<DeviceRefusal> line_refusal(dev_t rdev) const;

 private:
  bool is_tty_line(dev_t rdev) const;

  std::filesystem::path sys_;
  std::set<dev_t> controlling_;
  std::set<dev_t> consoles_;
};

// The device number a sysfs "dev" file ("188:0") holds; nothing if unreadable.
std::optional<dev_t> read_dev_file(const std::filesystem::path& file);

}  // namespace quenvaro::ports
