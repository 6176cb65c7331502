/*
 * Starts the program with the display variables unset and both output streams on pipes. It
 * collects both streams until they close, then waits for the exit under the same deadline. Reading
 * before waiting keeps a chatty child from blocking on a full pipe. A child still running at the
 * deadline leaves exit_code empty.
 */
#include "support/run_program.h"

#include <poll.h>
#include <unistd.h>

#include <array>

#include "support/eventually.h"
#include "support/subprocess.h"

namespace quenvaro::testing {

namespace {
using Clock = std::chrono::steady_clock;

// Reads both pipes until both are closed or the deadline passes.
void drain(std::array<int, 2> fds, std::array<std::string*, 2> into, Clock::time_point deadline) {
  // poll(2) skips an entry whose fd is negative, which is how a closed stream drops out.
  std::array<pollfd, 2> p{{{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}}};
  const auto both_closed = [&] { return p[0].fd < 0 && p[1].fd < 0; };
  // poll(2) paces the loop.
  eventually(
      [&] {
        // Each pass blocks in poll for at most 20 ms; eventually is given a zero interval, so poll
        // alone paces the loop.
        if (both_closed() || ::poll(p.data(), p.size(), 20) <= 0) return both_closed();
        for (std::size_t i = 0; i < p.size(); ++i) {
          if (p[i].fd < 0 || p[i].revents == 0) continue;
          std::array<char, 512> buf{};
          // A read of 0 (end of file) or an error marks that stream as done.
          const ssize_t n = ::read(p[i].fd, buf.data(), buf.size());
          if (n > 0) {
            into[i]->append(buf.data(), static_cast<std::size_t>(n));
          } else {
            p[i].fd = -1;
          }
        }
        return both_closed();
      },
      deadline, std::chrono::milliseconds(0));
}
}  // namespace

Finished run_program(const std::string& binary, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout) {
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), args.begin(), args.end());
  Subprocess child(argv, {.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                          .out = Stream::pipe(),
                          .err = Stream::pipe()});
  Finished done;
  const auto deadline = Clock::now() + timeout;
  drain({child.out_fd(), child.err_fd()}, {&done.out, &done.err}, deadline);
  // The deadline is the one drain already used, so a drain that ran out of time leaves wait almost
  // none, and exit_code stays empty.
  if (const std::optional<Ended> ended = child.wait(deadline)) done.exit_code = ended->exit_code;
  return done;  // killed, if still running, as the child goes
}

}  // namespace quenvaro::testing
