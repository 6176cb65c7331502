/*
 * Opens a raw-mode pseudo-terminal pair so a test can act as the board on the master side. write
 * loops until every byte is in. read polls against one deadline until enough bytes have come.
 * drain is a read with no reachable count, so it ends only when its quiet time runs out. The slave
 * descriptor stays open for the pair's whole life, and close_master resets the descriptor to -1,
 * so the destructor can call it again.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

#include "link/error_text.h"

namespace quenvaro::testing {

namespace {
// Appends the text for the current errno, so it must be called straight after the failing call,
// before anything can change errno.
[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + error_text(errno));
}
}  // namespace

PtyPair::PtyPair() {
  int slave = -1;
  std::array<char, 128> name{};
  termios raw{};
  cfmakeraw(&raw);
  // The raw termios is applied as the pair is made, so no echo or line translation alters bytes in
  // either direction.
  if (openpty(&master_, &slave, name.data(), &raw, nullptr) != 0) fail("openpty");
  slave_path_ = name.data();
  // Held open and never read: without it the master sees hang-ups between
  // the code under test's open and close.
  slave_keepalive_ = slave;
}

PtyPair::~PtyPair() {
  close_master();
  if (slave_keepalive_ >= 0) ::close(slave_keepalive_);
}

void PtyPair::write(ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write resumes from `done`, and EINTR retries without counting anything.
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write to pty master");
    }
    done += static_cast<std::size_t>(n);
  }
}

Bytes PtyPair::read(std::size_t count, std::chrono::milliseconds timeout) {
  Bytes out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (out.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // One deadline covers the whole call: a 3 s timeout whose first bytes came after 1 s leaves 2
    // s for the rest.
    if (left.count() <= 0) break;
    pollfd p{master_, POLLIN, 0};
    // A timeout or an interrupted poll loops back, and the deadline check above then ends the
    // call, so the result may be shorter than count.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    std::array<std::uint8_t, 4096> buf;  // filled by read
    // Asks for no more than is still missing, so bytes past count stay in the pty for the next
    // read.
    const std::size_t want = std::min(buf.size(), count - out.size());
    const ssize_t n = ::read(master_, buf.data(), want);
    if (n > 0) out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

// SIZE_MAX is never reached, so this returns only once `quiet` has passed, with whatever came by
// then.
Bytes PtyPair::drain(std::chrono::milliseconds quiet) { return read(SIZE_MAX, quiet); }

void PtyPair::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

}  // namespace quenvaro::testing
