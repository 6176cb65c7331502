#include "sim/io/headless.h"

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdio>

#include "sim/io/options.h"
#include "sim/io/signals.h"
#include "sim/io/sim_host.h"

namespace quenvaro::sim {

namespace {
// Servo steps and due responses are looked at this often.
constexpr int TICK_MS = 5;

void say_where(const SimHost& host) {
  std::fprintf(stderr, "hand_sim: board on %s, published as %s\n", host.slave_path().c_str(),
               host.published_path().c_str());
}

// SIGUSR1 and SIGUSR2 since the last pass.
void apply_fault_signals(SimHost& host) {
  if (take_silent_switch()) {
    host.set_silent(!host.silent());
    std::fprintf(stderr, "hand_sim: 不应答 %s\n", host.silent() ? "on" : "off");
  }
  if (take_hang_up_switch()) host.set_hung_up(!host.hung_up());
}
}  // namespace

int run_headless(const SimOptions& options) {
  watch_signals(true);
  SimHost host(options);
  std::printf("%s\n", host.published_path().c_str());
  std::fflush(stdout);
  say_where(host);

  while (!stop_requested()) {
    // A hung-up board has fd -1, which poll skips; a signal wakes it at once.
    std::array<pollfd, 2> p{{{host.fd(), POLLIN, 0}, {signal_fd(), POLLIN, 0}}};
    const int ready = ::poll(p.data(), p.size(), TICK_MS);
    const auto now = std::chrono::steady_clock::now();
    // One chunk per pass: a flood is answered as it comes, between its chunks.
    if (ready > 0 && (p[0].revents & POLLIN) != 0) host.pump_input(now);
    const bool was_hung_up = host.hung_up();
    host.tick(now);
    apply_fault_signals(host);
    if (host.hung_up() == was_hung_up) continue;
    if (host.hung_up()) {
      std::fprintf(stderr, "hand_sim: 断开: the port is closed\n");
    } else {
      say_where(host);
    }
  }
  return 0;
}

}  // namespace quenvaro::sim
