#include "link/wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace quenvaro {

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

Wakeup::~Wakeup() { ::close(fd_); }

void Wakeup::signal() {
  const std::uint64_t one = 1;
  // Fails only when the counter is full, and then a wait ends anyway.
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

PortReadiness Wakeup::wait(int port_fd,
                           std::optional<std::chrono::steady_clock::time_point> until) {
  std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {port_fd, POLLIN, 0}}};
  timespec timeout{};
  if (until) {
    const auto now = std::chrono::steady_clock::now();
    // Compared first: a deadline far in the past must not overflow the difference.
    const auto left = *until > now ? *until - now : std::chrono::steady_clock::duration::zero();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
  }
  // Nanosecond timeouts: the pause between frames must not round up to the
  // next millisecond (or down to none).
  if (::ppoll(fds.data(), fds.size(), until ? &timeout : nullptr, nullptr) <= 0) return {};
  if ((fds[0].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);  // reset to 0
  }
  const short port = fds[1].revents;
  return {(port & POLLIN) != 0, (port & (POLLHUP | POLLERR | POLLNVAL)) != 0};
}

}  // namespace quenvaro
