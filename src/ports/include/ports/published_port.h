// Publishing a pseudo-terminal as a simulated board: a symlink named
// <prefix>-<pid> in the ports directory, pointing at /dev/pts/N, whose
// master this process holds. The console trusts such a link only while the
// process <pid> is alive, is this user's and holds that master.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace quenvaro::ports {

class PublishedPort {
 public:
  // Links <dir>/<prefix>-<our pid> to `slave` (/dev/pts/N), after
  // prepare_ports_dir(dir); an old link of that name is replaced. Throws
  // std::runtime_error with the reason when that fails.
  PublishedPort(const std::filesystem::path& dir, const std::string& prefix,
                const std::string& slave);
  ~PublishedPort();  // removes the link
  PublishedPort(const PublishedPort&) = delete;
  PublishedPort& operator=(const PublishedPort&) = delete;

  const std::filesystem::path& path() const { return link_; }

 private:
  std::filesystem::path link_;
};

// Creates `dir` with mode 0700 when it is missing; throws std::runtime_error,
// changing nothing, when it is not private (see why_not_private): someone
// else could then plant links the console would trust.
void prepare_ports_dir(const std::filesystem::path& dir);

// The <pid> that ends a published link's name; nothing when the name does
// not end in "-<digits>".
std::optional<pid_t> publisher_of(const std::string& link_name);

// Removes the links in `dir` whose publisher is no longer a process of this
// user (a board killed without a chance to clean up); leaves everything else.
void remove_dead_links(const std::filesystem::path& dir);

}  // namespace quenvaro::ports
