/*
 * Opens a pseudo-terminal pair and records the settings it starts with. Tests pass slave_path() to
 * the code under test and then check, through the master, whether the settings changed or anything
 * was written to the slave.
 */
#include "support/terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace quenvaro::testing {

Terminal::Terminal() {
  std::array<char, 128> name{};
  if (::openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty");
  }
  slave_path_ = name.data();
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  ::tcgetattr(master_, &before_);
}

Terminal::~Terminal() {
  ::close(slave_);
  ::close(master_);
}

bool Terminal::settings_as_before() const {
  termios now{};
  ::tcgetattr(master_, &now);
  // Compares the four flag words and the input speed only; control characters are not compared.
  return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
         now.c_oflag == before_.c_oflag && now.c_cflag == before_.c_cflag &&
         ::cfgetispeed(&now) == ::cfgetispeed(&before_);
}

bool Terminal::untouched() const {
  std::array<char, 64> buf{};
  // The master is non-blocking, so with nothing written read returns -1 at once. Any byte read
  // means output reached the terminal.
  return settings_as_before() && ::read(master_, buf.data(), buf.size()) <= 0;
}

}  // namespace quenvaro::testing
