// Processes for tests of who holds a pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "support/subprocess.h"

namespace quenvaro::testing {

// A child that keeps every descriptor this process had open when it was
// made (a pty master, say) until it is destroyed: a board played by another
// process.
class DescriptorHolder {
 public:
  DescriptorHolder();  // throws std::runtime_error when fork fails
  pid_t pid() const { return process_.pid(); }

 private:
  Subprocess process_;
};

// The pid of a child that has ended and been reaped: a process that no
// longer exists (until the system hands the number out again).
pid_t dead_pid();

// A console connected to `device`: opens it, takes it exclusively
// (TIOCEXCL) as the console does and leaves the descriptor to a child
// alone (this process's copy is closed). Throws std::runtime_error when the
// open or the ioctl fails.
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const std::string& device);
  // SIGKILL, so that the kernel closes the descriptor without TIOCNXCL.
  void kill() { child_.reset(); }

 private:
  std::optional<DescriptorHolder> child_;
};

// Why no program can be run here as user nobody (not root, or setpriv
// cannot switch); nothing when it can.
std::optional<std::string> why_not_as_nobody();

// What opening `device` read-write as user nobody (setpriv --reuid=nobody
// --regid=nogroup --clear-groups) says: empty when it opened, else the
// shell's words. The device is first made readable and writable to all, as
// a pseudo-terminal is only its owner's.
std::string open_as_nobody(const std::string& device);

}  // namespace quenvaro::testing
