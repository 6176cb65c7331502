/*
 * Publishes a serial device as a per-process symlink in a private ports directory, with an
 * optional sidecar file that carries a bridge URL, and removes the links of processes that are
 * gone. The constructor checks the directory, clears any stale entries at its own pid-suffixed
 * name, writes the sidecar and only then creates the symlink; if either step fails it removes the
 * sidecar and throws. The destructor unlinks both entries. published_bridge_url reads a sidecar
 * back, and remove_dead_links takes the pid from each entry's name and deletes the entries whose
 * process is_process_of no longer finds for the effective user.
 */
#include "ports/published_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "ports/ports_dir.h"
#include "ports/pty_holder.h"

namespace quenvaro::ports {

namespace fs = std::filesystem;

namespace {
// Every publishing failure ends here as a std::runtime_error that names the directory and the
// reason.
[[noreturn]] void refuse(const fs::path& dir, const std::string& why) {
  throw std::runtime_error("cannot publish the port in " + dir.string() + ": " + why);
}

// lstat looks at the entry itself, so a link whose target is missing still counts; any lstat
// failure gives false.
bool is_link(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

constexpr std::string_view ABOUT = ".about";
constexpr std::string_view BRIDGE = "bridge ";
// A URL is far shorter; a longer file is none of ours.
constexpr std::size_t MAX_ABOUT = 512;

// The suffix goes on the whole path, so dir/hand-1234 gives dir/hand-1234.about.
fs::path about_of(const fs::path& link) { return link.string() + std::string(ABOUT); }

// The link's name for the link itself or the file beside it.
std::string link_name_of(const fs::path& entry) {
  std::string name = entry.filename().string();
  // "hand-1234.about" gives "hand-1234"; a name without the suffix comes back unchanged.
  if (name.ends_with(ABOUT)) name.resize(name.size() - ABOUT.size());
  return name;
}

// Up to MAX_ABOUT bytes of a plain file, not through a link and not
// waiting on a FIFO; nothing for anything else.
std::string small_file(const fs::path& path) {
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK stops a FIFO from blocking the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  // One byte more than MAX_ABOUT, so a read that fills the array shows the file is too long.
  std::array<char, MAX_ABOUT + 1> text{};
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, text.data(), text.size());
  ::close(fd);
  // A read error, an empty file, a non-regular file or more than MAX_ABOUT bytes all give an empty
  // string.
  if (n <= 0 || static_cast<std::size_t>(n) > MAX_ABOUT) return {};
  return {text.data(), static_cast<std::size_t>(n)};
}
}  // namespace

void prepare_ports_dir(const fs::path& dir) {
  // An existing directory is accepted, and why_not_private then checks it whether it was just made
  // or already there.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    refuse(dir, std::generic_category().message(errno));
  }
  if (const std::optional<std::string> why = why_not_private(dir)) refuse(dir, *why);
}

PublishedPort::PublishedPort(const fs::path& dir, const std::string& prefix,
                             const std::string& slave, const std::string& bridge_url)
    : link_(dir / (prefix + "-" + std::to_string(::getpid()))), about_(about_of(link_)) {
  prepare_ports_dir(dir);
  // Only a symlink is removed; any other entry with this name stays, and the symlink call below
  // then fails.
  if (is_link(link_)) ::unlink(link_.c_str());
  ::unlink(about_.c_str());  // an old one, of a process that had our pid
  if (!bridge_url.empty()) {
    std::ofstream about(about_);
    about << BRIDGE << bridge_url << '\n';
    // If the write fails, the partial sidecar is removed before throwing, so no sidecar stays
    // without its link.
    if (!about.flush()) {
      ::unlink(about_.c_str());
      refuse(dir, "cannot write " + about_.string());
    }
  }
  if (::symlink(slave.c_str(), link_.c_str()) != 0) {
    // Saved first because the unlink below may overwrite errno.
    const int err = errno;
    ::unlink(about_.c_str());
    refuse(dir, std::generic_category().message(err));
  }
}

PublishedPort::~PublishedPort() {
  ::unlink(link_.c_str());
  ::unlink(about_.c_str());
}

std::string published_bridge_url(const fs::path& link) {
  const std::string text = small_file(about_of(link));
  const std::size_t end = text.find('\n');
  // "bridge abc\n" gives "abc". A missing prefix, a missing newline or an empty URL gives an empty
  // string, and anything after the first newline is ignored.
  if (!text.starts_with(BRIDGE) || end == std::string::npos || end == BRIDGE.size()) return {};
  return text.substr(BRIDGE.size(), end - BRIDGE.size());
}

std::optional<pid_t> publisher_of(const std::string& link_name) {
  const std::size_t dash = link_name.rfind('-');
  // "hand-1234" gives 1234. "hand", "hand-", "hand-12x" and "hand-0" give nothing.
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
  // The first directory error ends the scan quietly and leaves the remaining entries as they are.
  for (fs::directory_iterator entry(dir, ec), end; !ec && entry != end; entry.increment(ec)) {
    const bool about = entry->path().filename().string().ends_with(ABOUT);
    const std::optional<pid_t> pid = publisher_of(link_name_of(entry->path()));
    // A sidecar is removed whatever its file type, but any other entry only if it is a symlink.
    // Entries without a pid suffix are never touched.
    if (pid && (about || is_link(entry->path())) && !is_process_of(*pid, ::geteuid())) {
      ::unlink(entry->path().c_str());
    }
  }
}

}  // namespace quenvaro::ports
