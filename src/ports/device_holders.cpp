#include "ports/device_holders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <system_error>

#include "ports/pty_holder.h"

namespace quenvaro::ports {

namespace fs = std::filesystem;

namespace {

std::optional<pid_t> pid_of(const std::string& name) {
  pid_t pid = 0;
  const auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (err != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

bool has_open(const fs::path& fd_dir, dev_t rdev) {
  std::error_code ec;
  for (fs::directory_iterator fd(fd_dir, ec), end; !ec && fd != end; fd.increment(ec)) {
    struct stat st {};
    // stat follows the descriptor's link to the open file itself.
    if (::stat(fd->path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev) {
      return true;
    }
  }
  return false;
}

std::string program_of(const fs::path& process) {
  std::ifstream in(process / "comm");
  std::string name;
  std::getline(in, name);
  return name.empty() ? "?" : name;
}

}  // namespace

std::vector<DeviceHolder> device_holders(dev_t rdev, const fs::path& proc) {
  std::vector<DeviceHolder> holders;
  const std::optional<unsigned> pty_index = pty_slave_index(rdev);
  std::error_code ec;
  for (fs::directory_iterator entry(proc, ec), end; !ec && entry != end; entry.increment(ec)) {
    const std::optional<pid_t> pid = pid_of(entry->path().filename().string());
    if (!pid || *pid == ::getpid() || !has_open(entry->path() / "fd", rdev)) continue;
    if (pty_index && holds_pty_master(*pid, *pty_index, proc)) continue;
    holders.push_back({*pid, program_of(entry->path())});
  }
  return holders;
}

}  // namespace quenvaro::ports
