/*
 * Wraps a serial port's file descriptor in polling and writing helpers that turn failures into
 * SerialError. poll_for waits on the port and an optional cancel descriptor against one fixed
 * deadline. write_all loops over partial writes and waits for room until its timeout runs out.
 */
#include "link/port_descriptor.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace quenvaro {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

int poll_for(int fd, short events, milliseconds timeout) {
  return poll_for(fd, events, timeout, -1);
}

int poll_for(int fd, short events, milliseconds timeout, int cancel_fd) {
  // A cancel_fd of -1 makes poll ignore the second entry, which is how the three-argument overload
  // waits on the port alone.
  std::array<pollfd, 2> p{{{fd, events, 0}, {cancel_fd, POLLIN, 0}}};
  const auto deadline = steady_clock::now() + timeout;
  for (;;) {
    // The remaining time is worked out again on each pass, so a retry after EINTR does not restart
    // the full timeout. A deadline already past clamps to 0, which makes poll only check and not
    // wait.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    const int n =
        ::poll(p.data(), p.size(), static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n;
    // Cancellation wins even when the port is also ready in the same poll. It is reported as -1
    // with errno ECANCELED.
    if (p[1].revents != 0) {
      errno = ECANCELED;
      return -1;
    }
    return p[0].revents;
  }
}

int PortDescriptor::checked(PortOperation operation) const {
  const int fd = fd_.load();
  // fail always throws, so the return is reached only with a descriptor of 0 or more.
  if (fd < 0) fail(operation, EBADF);
  return fd;
}

void PortDescriptor::fail(PortOperation operation, int err) const {
  throw SerialError(std::error_code(err, std::generic_category()), port_, {.operation = operation});
}

void PortDescriptor::write_all(ByteView bytes, milliseconds timeout,
                               const WriteSome& write_some) const {
  const int fd = checked(PortOperation::Write);
  const auto deadline = steady_clock::now() + timeout;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write_some(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A zero-byte write or EAGAIN falls through to waiting for POLLOUT. One deadline covers the
    // whole buffer: with 100 ms, a write stalled for 60 ms leaves at most 40 ms for the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) fail(PortOperation::Write, errno);
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    // A poll timeout and a poll error are both reported as ETIMEDOUT.
    if (left.count() <= 0 || poll_for(fd, POLLOUT, left) <= 0)
      fail(PortOperation::Write, ETIMEDOUT);
  }
}

}  // namespace quenvaro
