#include "ports/device_holders.h"

#include <dirent.h>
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

// Through the directory's own descriptor: one path walk per process, not
// one per descriptor, which is most of an open's time on a busy machine.
bool has_open(const fs::path& fd_dir, dev_t rdev) {
  DIR* dir = ::opendir(fd_dir.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* fd = ::readdir(dir)) {
    if (fd->d_name[0] == '.') continue;
    struct stat st {};
    // stat follows the descriptor's link to the open file itself.
    if (::fstatat(::dirfd(dir), fd->d_name, &st, 0) == 0 && S_ISCHR(st.st_mode) &&
        st.st_rdev == rdev) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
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
  const pid_t self = ::getpid();
  std::error_code ec;
  for (fs::directory_iterator entry(proc, ec), end; !ec && entry != end; entry.increment(ec)) {
    const std::optional<pid_t> pid = pid_of(entry->path().filename().string());
    if (!pid || *pid == self || !has_open(entry->path() / "fd", rdev)) continue;
    if (pty_index && holds_pty_master(*pid, *pty_index, proc)) continue;
    holders.push_back({*pid, program_of(entry->path())});
  }
  return holders;
}

}  // namespace quenvaro::ports
