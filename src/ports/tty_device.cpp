/*
 * Decides whether a character device may be opened as a serial line. At construction,
 * TerminalsInUse records the controlling terminal of each numeric /proc entry and every device
 * listed as an active kernel console under sysfs class/tty. It does not refresh these sets
 * afterwards. refusal then requires a tty line (a pty slave, or a device whose sysfs subsystem is
 * tty). It rejects virtual consoles and major-5 devices, devices in either set, and, when the
 * device was reached through a link, a pty that another user owns.
 */
#include "ports/tty_device.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ports/pty_holder.h"

namespace quenvaro::ports {

namespace fs = std::filesystem;

namespace {

// Major numbers the kernel fixes: 4 holds the virtual consoles below minor
// 64 (ttyS from 64 on), 5 holds /dev/tty, /dev/console and /dev/ptmx.
constexpr unsigned TTY_MAJOR = 4;
constexpr unsigned VT_MINORS = 64;
constexpr unsigned TTYAUX_MAJOR = 5;

// Major 4 minor 1 gives true, major 4 minor 64 gives false, and any major-5 device gives true.
bool is_special_terminal(dev_t rdev) {
  const unsigned maj = ::major(rdev);
  return (maj == TTY_MAJOR && ::minor(rdev) < VT_MINORS) || maj == TTYAUX_MAJOR;
}

// "123" gives true; "" and "self" give false, so only per-process directories are read.
bool is_number(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

// tty_nr of /proc/<pid>/stat, in the kernel's old encoding; 0 for none. The
// program's name comes in brackets and may hold anything, so the fields are
// counted after the last ')'.
dev_t controlling_terminal(const fs::path& stat_file) {
  std::ifstream in(stat_file);
  std::string line;
  if (!std::getline(in, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string state;
  long ppid = 0;
  long pgrp = 0;
  long session = 0;
  unsigned long tty_nr = 0;
  // After the ')', tty_nr is the fifth field: state, ppid, pgrp, session, tty_nr.
  if (!(fields >> state >> ppid >> pgrp >> session >> tty_nr) || tty_nr == 0) return 0;
  const auto maj = static_cast<unsigned>((tty_nr >> 8) & 0xfff);
  // The major is in bits 8–19; the minor is in bits 0–7 plus bits 20–31 shifted down. For example,
  // 0x8801 gives major 0x88 and minor 0x01.
  const auto min = static_cast<unsigned>((tty_nr & 0xff) | ((tty_nr >> 12) & 0xfff00));
  return ::makedev(maj, min);
}

}  // namespace

// "4:1" gives makedev(4, 1). Any separator other than ':' gives nothing, and text after the minor
// is ignored.
std::optional<dev_t> read_dev_file(const fs::path& file) {
  std::ifstream in(file);
  unsigned maj = 0;
  unsigned min = 0;
  char colon = 0;
  if (!(in >> maj >> colon >> min) || colon != ':') return std::nullopt;
  return ::makedev(maj, min);
}

// Processes whose stat cannot be read, or whose tty_nr is 0, add nothing; a directory error ends
// the scan quietly.
TerminalsInUse::TerminalsInUse(const SystemRoots& roots) : sys_(roots.sys) {
  std::error_code ec;
  for (fs::directory_iterator entry(roots.proc, ec), end; !ec && entry != end;
       entry.increment(ec)) {
    if (!is_number(entry->path().filename().string())) continue;
    if (const dev_t tty = controlling_terminal(entry->path() / "stat"); tty != 0) {
      controlling_.insert(tty);
    }
  }
  const fs::path tty_class = roots.sys / "class/tty";
  std::ifstream active(tty_class / "console/active");
  // console/active lists whitespace-separated names, and each name's dev file gives its device
  // number.
  for (std::string name; active >> name;) {
    if (const std::optional<dev_t> console = read_dev_file(tty_class / name / "dev")) {
      consoles_.insert(*console);
    }
  }
}

bool TerminalsInUse::is_tty_line(dev_t rdev) const {
  // Pseudo-terminal slaves have no sysfs entry of their own.
  if (pty_slave_index(rdev)) return true;
  const fs::path entry =
      sys_ / "dev/char" / (std::to_string(::major(rdev)) + ":" + std::to_string(::minor(rdev)));
  std::error_code ec;
  // On error read_symlink returns an empty path, whose filename is not "tty", and ec rules it out
  // as well.
  return fs::read_symlink(entry / "subsystem", ec).filename() == "tty" && !ec;
}

std::optional<DeviceRefusal> TerminalsInUse::refusal(const struct stat& st,
                                                     bool behind_link) const {
  // Checked first, so line_refusal and the ownership test only ever see tty lines.
  if (!S_ISCHR(st.st_mode) || !is_tty_line(st.st_rdev)) return DeviceRefusal::NotSerial;
  if (const auto why = line_refusal(st.st_rdev)) return why;
  // A pty named directly passes this check; only one reached through a link must belong to the
  // effective user.
  if (behind_link && pty_slave_index(st.st_rdev) && st.st_uid != ::geteuid()) {
    return DeviceRefusal::OtherUsersPty;
  }
  return std::nullopt;
}

std::optional<DeviceRefusal> TerminalsInUse::line_refusal(dev_t rdev) const {
  // The order sets the reason given: a console device that is also a special terminal is reported
  // as NotSerial.
  if (is_special_terminal(rdev)) return DeviceRefusal::NotSerial;
  if (consoles_.contains(rdev)) return DeviceRefusal::KernelConsole;
  if (controlling_.contains(rdev)) return DeviceRefusal::SessionTerminal;
  return std::nullopt;
}

}  // namespace quenvaro::ports
