#include "ports/pty_holder.h"

#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace quenvaro::ports {

namespace fs = std::filesystem;

namespace {
// Unix98 slaves: major 136 and up, 256 per major before the minor numbers
// grew past 255.
constexpr unsigned PTY_SLAVE_MAJOR = 136;
constexpr unsigned PTY_SLAVE_MAJORS = 8;

fs::path proc_dir(pid_t pid, const fs::path& proc = "/proc") { return proc / std::to_string(pid); }

// The first number after `key` on its line of a /proc file of the form
// "key:\tvalue...".
std::optional<unsigned long> field(const fs::path& file, std::string_view key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(key)) continue;
    const std::size_t start = line.find_first_of("0123456789", key.size());
    if (start == std::string::npos) return std::nullopt;
    return std::stoul(line.substr(start));
  }
  return std::nullopt;
}

// The real and effective ids, the first two of "Uid:\t1000\t1000\t1000\t1000".
bool status_uids_are(const fs::path& status, uid_t uid) {
  std::ifstream in(status);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Uid:")) continue;
    std::istringstream fields(line.substr(4));
    unsigned long real = 0;
    unsigned long effective = 0;
    return fields >> real >> effective && real == uid && effective == uid;
  }
  return false;
}
}  // namespace

std::optional<unsigned> pty_slave_index(dev_t rdev) {
  const unsigned major_number = ::major(rdev);
  if (major_number < PTY_SLAVE_MAJOR || major_number >= PTY_SLAVE_MAJOR + PTY_SLAVE_MAJORS) {
    return std::nullopt;
  }
  return (major_number - PTY_SLAVE_MAJOR) * 256 + ::minor(rdev);
}

bool is_process_of(pid_t pid, uid_t uid) {
  return pid > 0 && status_uids_are(proc_dir(pid) / "status", uid);
}

bool holds_pty_master(pid_t pid, unsigned index, const fs::path& proc) {
  // The process may end while we look: every step tolerates that.
  std::error_code ec;
  for (fs::directory_iterator fd(proc_dir(pid, proc) / "fd", ec), end; !ec && fd != end;
       fd.increment(ec)) {
    std::error_code link_ec;
    const fs::path opened = fs::read_symlink(fd->path(), link_ec);
    if (link_ec || opened.filename() != "ptmx") continue;
    const fs::path info = proc_dir(pid, proc) / "fdinfo" / fd->path().filename();
    if (field(info, "tty-index:") == index) return true;
  }
  return false;
}

}  // namespace quenvaro::ports
