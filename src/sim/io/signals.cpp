/*
 * Turns the termination signals, and optionally SIGUSR1 and SIGUSR2, into records on one
 * non-blocking signalfd instead of handlers. Each query first drains that descriptor into shared
 * atomics: a USR1 or USR2 adds to its counter, and any other signal sets a stop flag that is never
 * cleared. watch_signals() must run before the queries mean anything; until then drain() returns
 * at once and every query answers false.
 */
#include "sim/io/signals.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigset_t and friends are POSIX
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace quenvaro::sim {

namespace {
std::atomic<int> g_fd{-1};
std::atomic<bool> g_stop{false};
std::atomic<unsigned> g_silent{0};
std::atomic<unsigned> g_hang_up{0};

// Takes every pending signal off the descriptor.
void drain() {
  const int fd = g_fd.load();
  if (fd < 0) return;
  signalfd_siginfo info{};
  // Each read takes one whole record; on an empty non-blocking descriptor read fails with EAGAIN,
  // which ends the loop.
  while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGUSR1) {
      g_silent.fetch_add(1);
    } else if (info.ssi_signo == SIGUSR2) {
      g_hang_up.fetch_add(1);
    } else {
      g_stop.store(true);
    }
  }
}
}  // namespace

void watch_signals(bool fault_switches) {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  if (fault_switches) {
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
  }
  // The mask is per thread; threads started after this inherit it, and a signal left unblocked in
  // some thread would still get its default action there.
  if (const int err = pthread_sigmask(SIG_BLOCK, &set, nullptr); err != 0) {
    throw std::system_error(err, std::generic_category(), "pthread_sigmask");
  }
  const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
  g_fd.store(fd);
}

int signal_fd() { return g_fd.load(); }

bool stop_requested() {
  drain();
  return g_stop.load();
}

bool take_silent_switch() {
  drain();
  // Each signal is one toggle, so only an odd count flips the switch: three SIGUSR1 since the last
  // take give true, two give false. The exchange resets the count.
  return (g_silent.exchange(0) % 2) != 0;
}

bool take_hang_up_switch() {
  drain();
  return (g_hang_up.exchange(0) % 2) != 0;
}

}  // namespace quenvaro::sim
