#include "ctl/relay.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "link/serial_error.h"
#include "ports/ports_dir.h"
#include "session/port_texts.h"

namespace quenvaro::ctl {

namespace {

// What waits for the console's side of the pty: a console that stopped
// reading should not make the relay grow without bound.
constexpr std::size_t MAX_UNSENT = std::size_t{64} * 1024;

}  // namespace

PublishedPty::PublishedPty(const std::string& name, const std::string& leads_to)
    : link(ports::ports_dir(), name, pty.slave_path(), leads_to) {}

RelayEnd relay(SerialPort& port, ports::PtyMaster& pty, SignalWatch& signals,
               const ConsoleTap& tap) {
  Bytes to_pty;
  for (;;) {
    const int net = port.poll_fd();
    if (net < 0) {
      return session::failure_text(SerialError(std::error_code(EBADF, std::generic_category()),
                                               port.name(), {.operation = PortOperation::Read}));
    }
    // While the console's side is behind, the port is not read: what the
    // hand sends waits in the port's own buffers instead of being dropped.
    const bool room = to_pty.size() < MAX_UNSENT;
    std::array<pollfd, 4> fds{
        {{signals.fd(), POLLIN, 0},
         {pty.fd(), static_cast<short>(to_pty.empty() ? POLLIN : POLLIN | POLLOUT), 0},
         {room ? net : -1, POLLIN, 0},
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
        for (auto in = pty.read_chunk(); !in.empty(); in = pty.read_chunk()) {
          port.write(in);
          if (tap) tap(in);
        }
      }
      // bytes_waiting() also takes what came with telnet commands, and
      // throws once the far side has closed.
      if (fds[2].revents != 0) {
        if (const std::size_t n = std::min(port.bytes_waiting(), MAX_UNSENT); n > 0) {
          const Bytes in = port.read(n);
          to_pty.insert(to_pty.end(), in.begin(), in.end());
        }
      }
    } catch (const SerialError& e) {
      return std::string(e.what());
    }
    const std::size_t written = pty.write_some(to_pty);
    to_pty.erase(to_pty.begin(), to_pty.begin() + static_cast<std::ptrdiff_t>(written));
  }
}

}  // namespace quenvaro::ctl
