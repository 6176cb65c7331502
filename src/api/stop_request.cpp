#include "stop_request.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace quenvaro::api {

StopRequest::StopRequest() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

StopRequest::~StopRequest() { ::close(fd_); }

void StopRequest::request() noexcept {
  requested_.store(true);
  const std::uint64_t one = 1;
  // A full counter still wakes the run; nothing else can fail here.
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

std::optional<int> StopRequest::take() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
  if (!take_request()) return std::nullopt;
  return 0;
}

}  // namespace quenvaro::api
