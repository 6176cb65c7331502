#include "link/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "link/open_refusal.h"
#include "link/permission_hint.h"
#include "ports/board_check.h"
#include "ports/device_holders.h"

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

// Exclusive access and raw 8N1 without flow control, with the input that
// waited from before the open thrown away; returns 0 or the errno.
// `found` gets the settings as they were.
int take_and_configure(int fd, int baud, std::optional<termios>& found) {
  // flock also holds against root, whom TIOCEXCL does not stop.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return errno;
  found = tio;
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
  // A late answer to the last connection's command must not read as this one's.
  if (::tcflush(fd, TCIFLUSH) != 0) return errno;
  return 0;
}

bool is_symlink(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What a name opens: the device itself, or for a published port the board's
// pty the link led to (never the link again, which may have been swapped
// since).
struct Target {
  std::string device;
  std::optional<ports::BoardTerminal> board;
};

Target resolve(const std::string& name) {
  if (!ports::is_published(name)) return {name, std::nullopt};
  const ports::BoardCheck check = ports::check_board(name);
  if (!check.board) throw board_refusal(name, check.problem);
  return {check.board->device.string(), check.board};
}

// Whether the open descriptor is still what was checked before the open.
void check_opened(int fd, const std::string& name, const Target& target, const struct stat& checked,
                  const ports::TerminalsInUse& terminals, bool behind_link) {
  if (target.board) {
    if (ports::is_board_terminal(fd, *target.board)) return;
    const ports::BoardCheck now = ports::check_board(name);
    throw board_refusal(name, now.board ? ports::BoardProblem::NotABoard : now.problem);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_rdev != checked.st_rdev || st.st_ino != checked.st_ino ||
      terminals.refusal(st, behind_link)) {
    throw device_changed(name);
  }
}

// Every check runs before the open where it can (an open of a real serial
// line already raises its modem lines) and again on the descriptor.
int open_device(const std::string& name, const ports::SystemRoots& roots) {
  const Target target = resolve(name);
  struct stat st {};
  if (::stat(target.device.c_str(), &st) != 0) throw open_failure(name, errno);
  const ports::TerminalsInUse terminals(roots);
  const bool behind_link = !target.board && is_symlink(name);
  if (const auto why = terminals.refusal(st, behind_link)) throw device_refusal(name, *why);
  if (const auto holders = ports::device_holders(st.st_rdev, roots.proc); !holders.empty()) {
    throw held_by_others(name, holders);
  }
  constexpr int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(target.device.c_str(), flags);
  if (fd < 0) throw open_failure(name, errno);
  try {
    check_opened(fd, name, target, st, terminals, behind_link);
  } catch (...) {
    ::close(fd);  // untouched
    throw;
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

PosixSerialPort::PosixSerialPort(std::string name, const PortSettings& settings,
                                 const ports::SystemRoots& roots)
    : name_(std::move(name)), settings_(settings) {
  const int fd = open_device(name_, roots);
  if (const int err = take_and_configure(fd, settings_.baud, found_settings_); err != 0) {
    if (found_settings_) ::tcsetattr(fd, TCSANOW, &*found_settings_);
    ::close(fd);  // releases the flock, if it was taken
    throw open_failure(name_, err);
  }
  fd_ = fd;
}

PosixSerialPort::~PosixSerialPort() { close(); }

void PosixSerialPort::close() {
  const int fd = fd_.exchange(-1);
  if (fd < 0) return;
  // The line as it was found; on a device that has gone this fails, harmlessly.
  if (found_settings_) ::tcsetattr(fd, TCSANOW, &*found_settings_);
  ::ioctl(fd, TIOCNXCL);  // the exclusive mode outlives the descriptor otherwise
  ::close(fd);            // the flock goes with the descriptor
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
