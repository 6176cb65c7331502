#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quenvaro::testing {

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

}  // namespace

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
LoopbackListener::LoopbackListener(int backlog)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // Port 0 lets the kernel choose a free port at bind.
  sockaddr_in addr = loopback(0);
  socklen_t len = sizeof addr;
  EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // getsockname reads back the port the kernel chose.
  EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  EXPECT_EQ(::listen(fd_, backlog), 0);
  port_ = ntohs(addr.sin_port);
}

int LoopbackListener::connect_to() const {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in addr = loopback(port_);
  // The connect blocks until the listener's backlog accepts it.
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    return fd;
  }
  // A socket that was opened but failed to connect is closed, so a failure leaks nothing.
  if (fd >= 0) ::close(fd);
  return -1;
}
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)

LoopbackListener::~LoopbackListener() { ::close(fd_); }

}  // namespace quenvaro::testing
