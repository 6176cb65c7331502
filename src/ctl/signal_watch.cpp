/*
 * Blocks SIGINT, SIGTERM and SIGHUP for the calling thread and receives them through a
 * non-blocking signalfd instead of handlers. Blocking comes first so these signals queue on the
 * descriptor instead of being delivered. Threads created after construction inherit the mask.
 * take() reads one pending signal and returns its number.
 */
#include "ctl/signal_watch.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigset_t and friends are POSIX
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quenvaro::ctl {

namespace {
sigset_t watched() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  return set;
}
}  // namespace

SignalWatch::SignalWatch() {
  const sigset_t set = watched();
  if (const int err = pthread_sigmask(SIG_BLOCK, &set, nullptr); err != 0) {
    throw std::system_error(err, std::generic_category(), "pthread_sigmask");
  }
  fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
}

SignalWatch::~SignalWatch() { ::close(fd_); }

std::optional<int> SignalWatch::take() {
  signalfd_siginfo info{};
  // The descriptor is non-blocking, so with no signal pending the read fails at once and take
  // returns nothing.
  if (::read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return std::nullopt;
  return static_cast<int>(info.ssi_signo);
}

}  // namespace quenvaro::ctl
