/*
 * Counts SIGUSR1 and SIGUSR2 in lock-free atomics from a handler, and lets the loop take each
 * count as a switch.
 */
#include "sim/io/fault_signals.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, declared here

#include <atomic>

namespace quenvaro::sim {

namespace {
std::atomic<unsigned> g_silent{0};
std::atomic<unsigned> g_hang_up{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "needed inside a signal handler");

// Any signal other than SIGUSR1 counts toward hang-up.
void on_signal(int sig) { (sig == SIGUSR1 ? g_silent : g_hang_up).fetch_add(1); }
}  // namespace

void install_fault_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGUSR1, &sa, nullptr);
  sigaction(SIGUSR2, &sa, nullptr);
}

// exchange reads and clears in one step, so no signal is lost in between; an even count means the
// switches cancelled out.
bool take_silent_switch() { return (g_silent.exchange(0) % 2) != 0; }
bool take_hang_up_switch() { return (g_hang_up.exchange(0) % 2) != 0; }

}  // namespace quenvaro::sim
