#include "link/posix_serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <optional>
#include <utility>

#include "ports/device_holders.h"

namespace quenvaro {

namespace {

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

// The line's count of bytes lost to overruns (in the UART and in the
// driver's buffer); none for a line that keeps no count (a pty: EINVAL).
std::optional<std::uint64_t> overrun_count(int fd) {
  serial_icounter_struct counts{};
  if (::ioctl(fd, TIOCGICOUNT, &counts) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(counts.overrun) +
         static_cast<std::uint64_t>(counts.buf_overrun);
}

bool is_symlink(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Failures of the open carry PortOperation::Open, the default.
SerialError open_failure(const std::string& name, int err) {
  return {std::error_code(err, std::generic_category()), name};
}

// ENOTTY for a device that is no terminal line at all, as an open that went
// ahead would have found out; the link's own code for a terminal in use.
SerialError refused(const std::string& name, ports::DeviceRefusal why) {
  const std::error_code code = why == ports::DeviceRefusal::NotSerial
                                   ? std::error_code(ENOTTY, std::generic_category())
                                   : make_error_code(LinkErrc::NotSerial);
  return {code, name, {.refusal = why}};
}

// Every check runs before the open where it can (an open of a real serial
// line already raises its modem lines) and again on the descriptor, where a
// link swapped in between is closed untouched.
int open_device(const std::string& name, const ports::SystemRoots& roots) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) throw open_failure(name, errno);
  // The two scans of every process side by side: each reads a file or a
  // directory of every one, and a one-shot pays them on every open.
  std::future<std::vector<ports::DeviceHolder>> holding = std::async(
      std::launch::async, [&st, &roots] { return ports::device_holders(st.st_rdev, roots.proc); });
  const ports::TerminalsInUse terminals(roots);
  const bool behind_link = is_symlink(name);
  if (const auto why = terminals.refusal(st, behind_link)) throw refused(name, *why);
  if (auto holders = holding.get(); !holders.empty()) {
    throw SerialError(std::error_code(EBUSY, std::generic_category()), name,
                      {.holders = std::move(holders)});
  }
  constexpr int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(name.c_str(), flags);
  if (fd < 0) throw open_failure(name, errno);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_rdev != st.st_rdev || opened.st_ino != st.st_ino ||
      terminals.refusal(opened, behind_link)) {
    ::close(fd);  // untouched
    throw SerialError(LinkErrc::DeviceChanged, name);
  }
  return fd;
}

}  // namespace

PosixSerialPort::PosixSerialPort(std::string name, const PortSettings& settings,
                                 const ports::SystemRoots& roots)
    : fd_(std::move(name)), settings_(settings) {
  const int fd = open_device(fd_.port(), roots);
  if (const int err = take_and_configure(fd, settings_.baud, found_settings_); err != 0) {
    if (found_settings_) ::tcsetattr(fd, TCSANOW, &*found_settings_);
    ::close(fd);  // releases the flock, if it was taken
    throw open_failure(fd_.port(), err);
  }
  fd_.hold(fd);
  overruns_seen_ = overrun_count(fd);
}

PosixSerialPort::~PosixSerialPort() { close(); }

void PosixSerialPort::close() {
  const int fd = fd_.release();
  if (fd < 0) return;
  // The line as it was found; on a device that has gone this fails, harmlessly.
  if (found_settings_) ::tcsetattr(fd, TCSANOW, &*found_settings_);
  ::ioctl(fd, TIOCNXCL);  // the exclusive mode outlives the descriptor otherwise
  ::close(fd);            // the flock goes with the descriptor
}

std::size_t PosixSerialPort::bytes_waiting() {
  int waiting = 0;
  if (::ioctl(fd_.checked(PortOperation::Read), FIONREAD, &waiting) != 0)
    fd_.fail(PortOperation::Read, errno);
  return waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
}

Bytes PosixSerialPort::read(std::size_t max) {
  const int fd = fd_.checked(PortOperation::Read);
  Bytes out;
  if (max == 0) return out;
  const int ready = poll_for(fd, POLLIN, settings_.read_timeout);
  if (ready < 0) fd_.fail(PortOperation::Read, errno);
  if (ready == 0) return out;
  out.resize(max);
  const ssize_t n = ::read(fd, out.data(), max);
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) return {};
    fd_.fail(PortOperation::Read, errno);
  }
  if (n == 0) fd_.fail(PortOperation::Read, EIO);  // end of file: the other side went away
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::size_t PosixSerialPort::overruns() {
  if (!overruns_seen_ || fd_.get() < 0) return 0;
  const std::optional<std::uint64_t> now = overrun_count(fd_.get());
  if (!now || *now < *overruns_seen_) return 0;
  return static_cast<std::size_t>(*now - std::exchange(*overruns_seen_, *now));
}

void PosixSerialPort::write(ByteView bytes) {
  fd_.write_all(
      bytes, settings_.write_timeout,
      [](int fd, const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); });
}

std::unique_ptr<SerialPort> open_posix_port(const std::string& name, const PortSettings& settings) {
  return std::make_unique<PosixSerialPort>(name, settings);
}

}  // namespace quenvaro
