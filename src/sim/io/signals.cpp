#include "sim/io/signals.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, declared here

#include <atomic>
#include <initializer_list>

namespace quenvaro::sim {

namespace {
std::atomic<bool> g_stop{false};
std::atomic<unsigned> g_silent{0};
std::atomic<unsigned> g_hang_up{0};
static_assert(std::atomic<bool>::is_always_lock_free, "needed inside a signal handler");
static_assert(std::atomic<unsigned>::is_always_lock_free, "needed inside a signal handler");

void on_stop(int) { g_stop.store(true); }
void on_fault_switch(int sig) { (sig == SIGUSR1 ? g_silent : g_hang_up).fetch_add(1); }

void install(void (*handler)(int), std::initializer_list<int> signals) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (const int sig : signals) sigaction(sig, &sa, nullptr);
}
}  // namespace

void install_stop_handlers() { install(on_stop, {SIGINT, SIGTERM, SIGHUP, SIGQUIT}); }
bool stop_requested() { return g_stop.load(); }

void install_fault_signal_handlers() { install(on_fault_switch, {SIGUSR1, SIGUSR2}); }
bool take_silent_switch() { return (g_silent.exchange(0) % 2) != 0; }
bool take_hang_up_switch() { return (g_hang_up.exchange(0) % 2) != 0; }

}  // namespace quenvaro::sim
