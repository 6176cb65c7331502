/*
 * Ends the simulator on SIGINT, SIGTERM, SIGHUP or SIGQUIT: a handler only sets a lock-free atomic
 * flag, which stop_requested() polls and which is never cleared.
 */
#include "sim/io/stop_signal.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, declared here

#include <atomic>

namespace quenvaro::sim {

namespace {
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "needed inside a signal handler");

void on_signal(int) { g_stop.store(true); }
}  // namespace

void install_stop_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  // The results of sigaction are not checked.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

bool stop_requested() { return g_stop.load(); }

}  // namespace quenvaro::sim
