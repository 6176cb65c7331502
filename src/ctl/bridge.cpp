#include "ctl/bridge.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "ctl/exit_codes.h"
#include "ctl/relay.h"
#include "link/serial_error.h"
#include "ports/ports_dir.h"
#include "ports/published_port.h"
#include "session/open_hand_port.h"
#include "session/port_texts.h"

namespace quenvaro::ctl {

namespace {

using namespace std::chrono_literals;

constexpr auto RETRY_EVERY = 1s;

void say(std::FILE* to, const std::string& line) {
  std::fprintf(to, "%s\n", line.c_str());
  std::fflush(to);
}

// A signal within `time`, if one comes.
std::optional<int> wait_for_signal(SignalWatch& signals, std::chrono::milliseconds time) {
  pollfd p{signals.fd(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(time.count())) > 0) return signals.take();
  return std::nullopt;
}

}  // namespace

int run_bridge(const BridgeOptions& o, SignalWatch& signals) {
  ports::remove_dead_links(ports::ports_dir());  // of bridges and boards killed before
  bool told_waiting = false;
  for (;;) {
    std::unique_ptr<SerialPort> port;
    try {
      // A signal ends a connect that waits, at once.
      port = session::open_hand_port(o.url, PortSettings{.cancel_fd = signals.fd()});
    } catch (const SerialError& e) {
      if (const std::optional<int> sig = signals.take()) return exit_after_signal(*sig);
      if (o.once) {
        say(stderr, "hand_ctl: " + session::connect_failed_text(e));
        return code(Exit::CannotOpen);
      }
      if (!told_waiting) {
        say(stderr, "bridge: " + o.url + ": " + e.what() + "; retrying every second");
        told_waiting = true;
      }
      if (const std::optional<int> sig = wait_for_signal(signals, RETRY_EVERY)) {
        return exit_after_signal(*sig);
      }
      continue;
    }
    told_waiting = false;
    RelayEnd end;
    try {
      // The pty closes and its link goes before the retries start, so the
      // console sees the hang-up now, not when the far side is back.
      PublishedPty published(o.name, o.url);
      say(stdout, "bridge: " + o.url + " published as " + published.link.path().string());
      end = relay(*port, published.pty, signals);
    } catch (const std::runtime_error& e) {
      say(stderr, "hand_ctl: bridge: " + std::string(e.what()));
      return code(Exit::CannotOpen);
    }
    port.reset();
    if (const int* sig = std::get_if<int>(&end)) return exit_after_signal(*sig);
    say(stdout,
        "bridge: " + o.url + " lost (" + std::get<std::string>(end) + "), retrying every second");
    if (const std::optional<int> sig = wait_for_signal(signals, RETRY_EVERY)) {
      return exit_after_signal(*sig);
    }
  }
}

}  // namespace quenvaro::ctl
