/*
 * Opens a pseudo-terminal pair and holds both sides until destruction: the master non-blocking,
 * the slave kept open in raw mode at 115200, and an inotify watch reporting the slave's closes.
 * The constructor closes whatever it had opened before rethrowing a failure. read_chunk and
 * write_some move bytes through the master. clear_exclusive_after_close drains the inotify
 * descriptor and asks device_holders whether anyone still has the slave open.
 */
#include "ports/pty_master.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "ports/device_holders.h"

namespace quenvaro::ports {

namespace {
[[noreturn]] void fail(const std::string& what) {
  // errno is read here, so callers must keep it unchanged between the failing call and fail().
  throw std::system_error(errno, std::generic_category(), what);
}

void make_raw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) fail("tcgetattr on the pty");
  // Attributes set through the slave govern the line the console later opens.
  cfmakeraw(&tio);
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) fail("tcsetattr on the pty");
}
}  // namespace

PtyMaster::PtyMaster() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) fail("posix_openpt");
  std::array<char, 128> name{};
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name.data(), name.size()) != 0) {
    // close may change errno, so it is saved and restored for fail() to report the setup error.
    const int err = errno;
    ::close(master_);
    errno = err;
    fail("setting up the pty");
  }
  slave_path_ = name.data();
  // O_NOCTTY keeps the slave from becoming this process's controlling terminal.
  slave_keepalive_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_keepalive_ < 0) {
    ::close(master_);
    fail("opening " + slave_path_);
  }
  try {
    make_raw(slave_keepalive_);
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
      fail("fcntl on the pty");
    // After our own open: only others' closes come.
    closes_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // IN_CLOSE covers closes after writing and after reading only.
    if (closes_ < 0 || inotify_add_watch(closes_, slave_path_.c_str(), IN_CLOSE) < 0)
      fail("watching " + slave_path_);
  } catch (...) {
    // closes_ is still -1 when inotify_init1 failed or an earlier step threw.
    if (closes_ >= 0) ::close(closes_);
    ::close(slave_keepalive_);
    ::close(master_);
    throw;
  }
}

PtyMaster::~PtyMaster() {
  ::close(closes_);
  ::close(slave_keepalive_);
  ::close(master_);
}

void PtyMaster::clear_exclusive_after_close() {
  // Which descriptor closed does not matter, only that one did.
  alignas(inotify_event) std::array<char, 1024> events{};
  bool closed = false;
  while (::read(closes_, events.data(), events.size()) > 0) closed = true;
  struct stat st {};
  if (!closed || ::fstat(slave_keepalive_, &st) != 0) return;
  // A console still connected keeps its flag; we are not among the holders.
  if (device_holders(st.st_rdev).empty()) ::ioctl(slave_keepalive_, TIOCNXCL);
}

std::span<const std::uint8_t> PtyMaster::read_chunk() {
  for (;;) {
    const ssize_t n = ::read(master_, chunk_.data(), chunk_.size());
    // The span views chunk_, so the next call overwrites what it shows.
    if (n > 0) return std::span<const std::uint8_t>(chunk_).first(static_cast<std::size_t>(n));
    if (n < 0 && errno == EINTR) continue;
    return {};  // EAGAIN: drained; an error here leaves the line as it is
  }
}

std::size_t PtyMaster::write_some(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Loops over partial writes until the line refuses more, so the count may fall short of
    // bytes.size().
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return done;
}

}  // namespace quenvaro::ports
