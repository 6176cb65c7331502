/*
 * Opens a TCP connection for a network port. The host and numeric service are resolved, then each
 * resolved address is tried in turn with a non-blocking socket, all under one deadline shared by
 * every try. The first socket that connects and accepts every option is returned. Failures become
 * a SerialError carrying the port name, the connect operation and either a resolver code (through
 * its own category) or an errno.
 */
#include "link/tcp_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "link/port_descriptor.h"
#include "link/serial_error.h"

namespace quenvaro {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// getaddrinfo's failures are not errnos; this category gives them their text.
class ResolverCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "getaddrinfo"; }
  std::string message(int value) const override { return ::gai_strerror(value); }
};

const std::error_category& resolver_category() {
  static const ResolverCategory category;
  return category;
}

struct AddrinfoFree {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddrinfoList = std::unique_ptr<addrinfo, AddrinfoFree>;

// Keepalive after 3 s of quiet, a probe each second, 3 unanswered probes:
// a vanished peer is noticed in about 6 s, as is data it never acknowledges.
constexpr int KEEPIDLE_S = 3;
constexpr int KEEPINTVL_S = 1;
constexpr int KEEPCNT = 3;
constexpr unsigned USER_TIMEOUT_MS = 6000;

int set_options(int fd) {
  const int on = 1;
  const auto set = [fd](int level, int name, const auto& value) {
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
  };
  const bool ok =
      set(IPPROTO_TCP, TCP_NODELAY, on) && set(SOL_SOCKET, SO_KEEPALIVE, on) &&
      set(IPPROTO_TCP, TCP_KEEPIDLE, KEEPIDLE_S) && set(IPPROTO_TCP, TCP_KEEPINTVL, KEEPINTVL_S) &&
      set(IPPROTO_TCP, TCP_KEEPCNT, KEEPCNT) && set(IPPROTO_TCP, TCP_USER_TIMEOUT, USER_TIMEOUT_MS);
  // The && chain stops at the first setsockopt that fails, so errno still holds that call's error;
  // 0 means every option took.
  return ok ? 0 : errno;
}

// Connects fd to `ai` before `deadline`, unless `cancel_fd` turns readable
// first; 0 or the errno (ECANCELED for the cancel).
int connect_before(int fd, const addrinfo& ai, steady_clock::time_point deadline, int cancel_fd) {
  if (::connect(fd, ai.ai_addr, ai.ai_addrlen) == 0) return 0;
  // A connect interrupted by a signal carries on in the background like one in progress, so both
  // cases go on to wait for writability.
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
  // A deadline already passed clamps to zero rather than handing on a negative time.
  const int ready = poll_for(fd, POLLOUT, std::max(left, milliseconds{0}), cancel_fd);
  if (ready < 0) return errno;
  if (ready == 0) return ETIMEDOUT;
  int err = 0;
  socklen_t len = sizeof err;
  // Writability only says the attempt finished; SO_ERROR holds its outcome, which is 0 for a
  // connection.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

}  // namespace

int connect_tcp(const NetworkAddress& address, const std::string& port_name, int cancel_fd,
                std::chrono::milliseconds timeout) {
  const auto deadline = steady_clock::now() + timeout;
  const PortFailure failure{.operation = PortOperation::Connect, .host_port = address.host_port};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
      rc != 0) {
    // EAI_SYSTEM means the resolver left its reason in errno.
    const std::error_code code = rc == EAI_SYSTEM ? std::error_code(errno, std::generic_category())
                                                  : std::error_code(rc, resolver_category());
    throw SerialError(code, port_name, failure);
  }
  const AddrinfoList list(found);
  // The error thrown is the last address's; ETIMEDOUT stands only if the loop never sets err.
  int err = ETIMEDOUT;
  for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
    const int fd =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    err = connect_before(fd, *ai, deadline, cancel_fd);
    if (err == 0) err = set_options(fd);
    if (err == 0) return fd;
    ::close(fd);
    // The deadline is shared, so after a timeout no time remains for the rest. An error such as a
    // refusal on an IPv6 address lets the next address, say an IPv4 one, have its try.
    if (err == ETIMEDOUT || err == ECANCELED) break;  // no other address gets a try
  }
  throw SerialError(std::error_code(err, std::generic_category()), port_name, failure);
}

}  // namespace quenvaro
