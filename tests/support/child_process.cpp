#include "support/child_process.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, declared here
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace quenvaro::testing {

DescriptorHolder::DescriptorHolder() : pid_(::fork()) {
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    for (;;) ::pause();  // only async-signal-safe calls in the child of a threaded process
  }
}

DescriptorHolder::~DescriptorHolder() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

pid_t dead_pid() {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

}  // namespace quenvaro::testing
