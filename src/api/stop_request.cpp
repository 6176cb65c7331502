/*
 * Wakes a polling run from any thread. request() sets an atomic flag and adds one to a nonblocking
 * eventfd. take() empties that eventfd and answers 0 if it took the flag or the cancel descriptor
 * is readable. With a cancel descriptor, fd() is an epoll set that watches both.
 */
#include "stop_request.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace quenvaro::api {

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void watch(int set, int fd) {
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = fd;
  if (::epoll_ctl(set, EPOLL_CTL_ADD, fd, &e) != 0) fail("epoll_ctl");
}

}  // namespace

StopRequest::StopRequest(int cancel_fd)
    : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), cancel_(cancel_fd), polled_(fd_) {
  if (fd_ < 0) fail("eventfd");
  if (cancel_ < 0) return;
  polled_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (polled_ < 0) {
    ::close(fd_);
    fail("epoll_create1");
  }
  try {
    watch(polled_, fd_);
    watch(polled_, cancel_);
  } catch (...) {
    ::close(polled_);
    ::close(fd_);
    throw;
  }
}

StopRequest::~StopRequest() {
  // polled_ differs from fd_ only when an epoll set was made, so the eventfd is closed once.
  if (polled_ != fd_) ::close(polled_);
  ::close(fd_);
}

void StopRequest::request() noexcept {
  requested_.store(true);
  const std::uint64_t one = 1;
  // A full counter still wakes the run; nothing else can fail here.
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

std::optional<int> StopRequest::take() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
  // The flag decides, not the read: on an empty eventfd the read fails with EAGAIN and is ignored.
  if (!take_request() && !cancelled()) return std::nullopt;
  return 0;
}

bool StopRequest::cancelled() const {
  if (cancel_ < 0) return false;
  pollfd p{cancel_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace quenvaro::api
