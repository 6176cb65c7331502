#include "ports/published_port.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <system_error>

#include "ports/ports_dir.h"
#include "ports/pty_holder.h"

namespace quenvaro::ports {

namespace fs = std::filesystem;

namespace {
[[noreturn]] void refuse(const fs::path& dir, const std::string& why) {
  throw std::runtime_error("cannot publish the port in " + dir.string() + ": " + why);
}

bool is_link(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
}  // namespace

void prepare_ports_dir(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    refuse(dir, std::generic_category().message(errno));
  }
  if (const std::optional<std::string> why = why_not_private(dir)) refuse(dir, *why);
}

PublishedPort::PublishedPort(const fs::path& dir, const std::string& prefix,
                             const std::string& slave)
    : link_(dir / (prefix + "-" + std::to_string(::getpid()))) {
  prepare_ports_dir(dir);
  if (is_link(link_)) ::unlink(link_.c_str());
  if (::symlink(slave.c_str(), link_.c_str()) != 0) {
    refuse(dir, std::generic_category().message(errno));
  }
}

PublishedPort::~PublishedPort() { ::unlink(link_.c_str()); }

std::optional<pid_t> publisher_of(const std::string& link_name) {
  const std::size_t dash = link_name.rfind('-');
  if (dash == std::string::npos || dash + 1 == link_name.size()) return std::nullopt;
  const char* first = link_name.data() + dash + 1;
  const char* last = link_name.data() + link_name.size();
  pid_t pid = 0;
  const auto [end, err] = std::from_chars(first, last, pid);
  if (err != std::errc() || end != last || pid <= 0) return std::nullopt;
  return pid;
}

void remove_dead_links(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator entry(dir, ec), end; !ec && entry != end; entry.increment(ec)) {
    const std::optional<pid_t> pid = publisher_of(entry->path().filename().string());
    if (pid && is_link(entry->path()) && !is_process_of(*pid, ::geteuid())) {
      ::unlink(entry->path().c_str());
    }
  }
}

}  // namespace quenvaro::ports
