#include "ctl/bridge.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "ctl/exit_codes.h"
#include "link/serial_error.h"
#include "ports/ports_dir.h"
#include "ports/pty_master.h"
#include "ports/published_port.h"
#include "session/open_hand_port.h"
#include "session/port_texts.h"

namespace quenvaro::ctl {

namespace {

using namespace std::chrono_literals;

constexpr auto RETRY_EVERY = 1s;
// What waits for the console's side of the pty: a console that stopped
// reading should not make the bridge grow without bound.
constexpr std::size_t MAX_UNSENT = std::size_t{64} * 1024;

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

// How a relay ended: a signal's number, or why the connection dropped.
using RelayEnd = std::variant<int, std::string>;

// Relays between the pty and the port until a signal or a drop. What the
// console's side has no room for yet waits here (POLLOUT), up to MAX_UNSENT.
RelayEnd relay(SerialPort& port, ports::PtyMaster& pty, SignalWatch& signals) {
  Bytes to_pty;
  for (;;) {
    const int net = port.poll_fd();
    if (net < 0) {
      return session::failure_text(SerialError(std::error_code(EBADF, std::generic_category()),
                                               port.name(), {.operation = PortOperation::Read}));
    }
    std::array<pollfd, 4> fds{
        {{signals.fd(), POLLIN, 0},
         {pty.fd(), static_cast<short>(to_pty.empty() ? POLLIN : POLLIN | POLLOUT), 0},
         {net, POLLIN, 0},
         {pty.closes_fd(), POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return std::string("poll: ") + std::generic_category().message(errno);
    }
    if (fds[0].revents != 0) {
      if (const std::optional<int> sig = signals.take()) return *sig;
    }
    // A console that ended without clearing its exclusive mode.
    if (fds[3].revents != 0) pty.clear_exclusive_after_close();
    try {
      if ((fds[1].revents & POLLIN) != 0) {
        for (auto in = pty.read_chunk(); !in.empty(); in = pty.read_chunk()) port.write(in);
      }
      // bytes_waiting() also takes what came with telnet commands, and
      // throws once the far side has closed.
      if (fds[2].revents != 0) {
        if (const std::size_t n = port.bytes_waiting(); n > 0) {
          const Bytes in = port.read(n);
          to_pty.insert(to_pty.end(), in.begin(), in.end());
        }
      }
    } catch (const SerialError& e) {
      return std::string(e.what());
    }
    const std::size_t written = pty.write_some(to_pty);
    to_pty.erase(to_pty.begin(), to_pty.begin() + static_cast<std::ptrdiff_t>(written));
    if (to_pty.size() > MAX_UNSENT) to_pty.clear();
  }
}

}  // namespace

int run_bridge(const BridgeOptions& o, SignalWatch& signals) {
  ports::remove_dead_links(ports::ports_dir());  // of bridges and boards killed before
  bool told_waiting = false;
  for (;;) {
    std::unique_ptr<SerialPort> port;
    try {
      port = session::open_hand_port(o.url, PortSettings{});
    } catch (const SerialError& e) {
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
      ports::PtyMaster pty;
      const ports::PublishedPort published(ports::ports_dir(), o.name, pty.slave_path(), o.url);
      say(stdout, "bridge: " + o.url + " published as " + published.path().string());
      end = relay(*port, pty, signals);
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
