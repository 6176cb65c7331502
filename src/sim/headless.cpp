/*
 * Runs the board without a window. It prints the published path as the first stdout line, flushed
 * so a reader sees it at once. Each pass polls the pty for at most TICK_MS, pumps input when
 * readable and ticks even on timeout, so moves and due responses go on without input.
 */
#include "sim/headless.h"

#include <poll.h>

#include <chrono>
#include <cstdio>

#include "sim/options.h"
#include "sim/sim_host.h"
#include "sim/stop_signal.h"

namespace quenvaro::sim {

namespace {
// Servo steps and due responses are looked at this often.
constexpr int TICK_MS = 5;
}  // namespace

int run_headless(const SimOptions& options) {
  install_stop_handlers();
  SimHost host(options);
  std::printf("%s\n", host.published_path().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "hand_sim: board on %s, published as %s\n", host.slave_path().c_str(),
               host.published_path().c_str());

  while (!stop_requested()) {
    pollfd p{host.fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, TICK_MS);
    const auto now = std::chrono::steady_clock::now();
    if (ready > 0 && (p.revents & POLLIN) != 0) host.pump_input(now);
    host.tick(now);
  }
  return 0;
}

}  // namespace quenvaro::sim
