/*
 * Writes 64 KiB blocks of one byte into a descriptor for a set time. It waits on poll in 5 ms
 * slices, so a full line never blocks it, and it adds up the bytes accepted.
 */
#include "support/line_flood.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace quenvaro::testing {

std::size_t flood(int fd, std::uint8_t byte, std::chrono::milliseconds how_long) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::vector<std::uint8_t> block(std::size_t{64} * 1024, byte);
  std::size_t written = 0;
  const auto end = std::chrono::steady_clock::now() + how_long;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLOUT, 0};
    // A timeout or poll error just loops back to check the deadline.
    if (::poll(&p, 1, 5) <= 0) continue;
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  ::fcntl(fd, F_SETFL, flags);
  return written;
}

}  // namespace quenvaro::testing
