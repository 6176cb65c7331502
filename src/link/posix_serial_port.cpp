#include "link/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "link/permission_hint.h"
#include "ports/board_check.h"

namespace quenvaro {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

int poll_for(int fd, short events, milliseconds timeout) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n;
    return p.revents;
  }
}

speed_t speed_of(int baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;
  }
}

// Exclusive access and raw 8N1 without flow control; returns 0 or the errno.
int take_and_configure(int fd, int baud) {
  // flock also holds against root, whom TIOCEXCL does not stop.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return errno;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = speed_of(baud);
  if (speed == B0) return EINVAL;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return errno;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
  if (::ioctl(fd, TIOCEXCL) != 0) return errno;
  return 0;
}

SerialError not_a_board(const std::string& name) {
  return {LinkErrc::NotABoard, name, "不是本用户的模拟控制板"};
}

// A published port opens only as the board it was found to be: the device
// the link led to (never the link again, which may have been swapped since),
// checked once more on the open descriptor before any setting is changed.
int open_device(const std::string& name) {
  constexpr int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (!ports::is_published(name)) {
    const int fd = ::open(name.c_str(), flags);
    if (fd < 0) throw open_failure(name, errno);
    return fd;
  }
  const std::optional<ports::BoardTerminal> board = ports::board_terminal(name);
  if (!board) throw not_a_board(name);
  const int fd = ::open(board->device.c_str(), flags);
  if (fd < 0) throw open_failure(name, errno);
  if (!ports::is_board_terminal(fd, *board)) {
    ::close(fd);  // untouched
    throw not_a_board(name);
  }
  return fd;
}

}  // namespace

SerialError open_failure(const std::string& name, int err) {
  if (err == EACCES || err == EPERM) {
    return {std::error_code(err, std::generic_category()), name, permission_hint(name)};
  }
  return port_failure(name, err, "无法打开");
}

PosixSerialPort::PosixSerialPort(std::string name, const PortSettings& settings)
    : name_(std::move(name)), settings_(settings) {
  const int fd = open_device(name_);
  if (const int err = take_and_configure(fd, settings_.baud); err != 0) {
    ::close(fd);  // releases the flock, if it was taken
    throw open_failure(name_, err);
  }
  fd_ = fd;
}

PosixSerialPort::~PosixSerialPort() { close(); }

void PosixSerialPort::close() {
  const int fd = fd_.exchange(-1);
  if (fd >= 0) ::close(fd);  // the flock and TIOCEXCL go with the descriptor
}

int PosixSerialPort::checked_fd() const {
  const int fd = fd_.load();
  if (fd < 0) throw port_failure(name_, EBADF, "端口已关闭");
  return fd;
}

void PosixSerialPort::fail(const char* fallback, int err) const {
  throw port_failure(name_, err, fallback);
}

std::size_t PosixSerialPort::bytes_waiting() {
  int waiting = 0;
  if (::ioctl(checked_fd(), FIONREAD, &waiting) != 0) fail("无法读取", errno);
  return waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
}

Bytes PosixSerialPort::read(std::size_t max) {
  const int fd = checked_fd();
  Bytes out;
  if (max == 0) return out;
  const int ready = poll_for(fd, POLLIN, settings_.read_timeout);
  if (ready < 0) fail("无法读取", errno);
  if (ready == 0) return out;
  out.resize(max);
  const ssize_t n = ::read(fd, out.data(), max);
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) return {};
    fail("无法读取", errno);
  }
  if (n == 0) fail("无法读取", EIO);  // end of file: the other side went away
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void PosixSerialPort::write(ByteView bytes) {
  const int fd = checked_fd();
  const auto deadline = steady_clock::now() + settings_.write_timeout;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) fail("无法写入", errno);
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0 || poll_for(fd, POLLOUT, left) <= 0) {
      fail("无法写入", ETIMEDOUT);
    }
  }
}

std::unique_ptr<SerialPort> open_posix_port(const std::string& name, const PortSettings& settings) {
  return std::make_unique<PosixSerialPort>(name, settings);
}

}  // namespace quenvaro
