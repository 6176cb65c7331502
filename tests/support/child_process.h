// Processes for tests of who holds a pseudo-terminal.
#pragma once

#include <sys/types.h>

namespace quenvaro::testing {

// A child that keeps every descriptor this process had open when it was
// made (a pty master, say) until it is destroyed: a board played by another
// process.
class DescriptorHolder {
 public:
  DescriptorHolder();  // throws std::runtime_error when fork fails
  ~DescriptorHolder();
  DescriptorHolder(const DescriptorHolder&) = delete;
  DescriptorHolder& operator=(const DescriptorHolder&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The pid of a child that has ended and been reaped: a process that no
// longer exists (until the system hands the number out again).
pid_t dead_pid();

}  // namespace quenvaro::testing
