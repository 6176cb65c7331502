// A sysfs, /proc and /dev of a test's own, in a temporary directory: the
// seam where the port checks read what the system says of its terminals.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "ports/tty_device.h"
#include "support/temp_dir.h"

namespace quenvaro::testing {

class SystemTree {
 public:
  SystemTree();  // sys/class/tty, proc and dev, all empty

  ports::SystemRoots roots() const { return roots_; }
  const std::filesystem::path& dev() const { return roots_.dev; }

  // <sys>/class/tty/<name> with its dev file; `device` makes it hardware
  // (a "device" link to that directory, created under sys), `uart_type` a
  // type file as the 8250 driver writes.
  std::filesystem::path add_tty(const std::string& name, dev_t rdev, const std::string& device = {},
                                const char* uart_type = nullptr);
  // A USB device directory under sys with these attributes.
  std::filesystem::path add_usb_device(const std::string& dir, const std::string& manufacturer,
                                       const std::string& product, const std::string& serial);
  // The kernel's console, as /sys/class/tty/console/active names it.
  void set_console(const std::string& name, dev_t rdev);
  // A process whose controlling terminal is `tty`.
  void add_session(pid_t pid, dev_t tty);
  // A process `program` with `device` open (as /proc/<pid>/fd/3).
  void add_holder(pid_t pid, const std::string& program, const std::string& device);

 private:
  TempDir root_;
  ports::SystemRoots roots_;
};

// The device number of a path (following links); throws when it has none.
dev_t device_number(const std::string& path);

}  // namespace quenvaro::testing
