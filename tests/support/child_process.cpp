/*
 * Provides child processes for pseudo-terminal ownership tests. A forked child that only pauses
 * keeps the parent's descriptors. ExclusiveHolder hands an exclusively locked device descriptor to
 * such a child. The nobody helpers run programs through setpriv under another user and report
 * failures as text.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "support/run_program.h"

namespace quenvaro::testing {

DescriptorHolder::DescriptorHolder()
    : process_(Subprocess::fork([]() -> int {
        // The child sleeps in pause until it is killed, holding every descriptor it inherited.
        for (;;) ::pause();  // only async-signal-safe calls in the child of a threaded process
      })) {}

pid_t dead_pid() {
  // The child exits at once and wait reaps it, so the returned pid names no running process.
  Subprocess ended = Subprocess::fork([] { return 0; });
  ended.wait();
  return ended.pid();
}

ExclusiveHolder::ExclusiveHolder(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw std::runtime_error("open " + device);
  if (::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    throw std::runtime_error("TIOCEXCL on " + device);
  }
  // Forked while fd is open, so the child inherits the exclusive descriptor.
  child_.emplace();
  ::close(fd);  // the child's copy is the last
}

namespace {
Finished as_nobody(const std::vector<std::string>& program) {
  // The setpriv options come first; the program and its arguments follow unchanged.
  std::vector<std::string> args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  args.insert(args.end(), program.begin(), program.end());
  return run_program("/usr/bin/setpriv", args);
}
}  // namespace

std::optional<std::string> why_not_as_nobody() {
  if (::geteuid() != 0) return "only root can run a program as nobody (setpriv --reuid)";
  if (::access("/usr/bin/setpriv", X_OK) != 0) return "no /usr/bin/setpriv here";
  // Running /bin/true checks that setpriv can really switch user here before any test relies on
  // it.
  const Finished probe = as_nobody({"/bin/true"});
  if (probe.exit_code != 0) return "setpriv cannot switch to nobody here: " + probe.err;
  return std::nullopt;
}

std::string open_as_nobody(const std::string& device) {
  if (::chmod(device.c_str(), 0666) != 0) return "chmod " + device + " failed";
  // The shell's exec 3<> opens the device read-write on descriptor 3. The path is passed as $1, so
  // the shell does not parse it; a failed open gives a nonzero exit and stderr.
  const Finished opened = as_nobody({"/bin/sh", "-c", "exec 3<>\"$1\"", "sh", device});
  if (opened.exit_code == 0) return {};
  return opened.err.empty() ? "the open did not end" : opened.err;
}

}  // namespace quenvaro::testing
