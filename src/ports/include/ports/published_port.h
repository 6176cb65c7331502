// Publishing a pseudo-terminal as a simulated board: a symlink named
// <prefix>-<pid> in the ports directory, pointing at /dev/pts/N, whose
// master this process holds. The console trusts such a link only while the
// process <pid> is alive, is this user's and holds that master. A bridge
// also says where it leads, in a file beside the link, <prefix>-<pid>.about,
// holding "bridge <url>"; a simulated board writes none.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace quenvaro::ports {

class PublishedPort {
 public:
  // Links <dir>/<prefix>-<our pid> to `slave` (/dev/pts/N), after
  // prepare_ports_dir(dir); an old link of that name is replaced. A bridge
  // passes the network port it leads to as `bridge_url`, written before the
  // link so that whoever sees the link can read it. Throws
  // std::runtime_error with the reason when that fails.
  PublishedPort(const std::filesystem::path& dir, const std::string& prefix,
                const std::string& slave, const std::string& bridge_url = {});
  ~PublishedPort();  // removes the link, then what it said about itself
  PublishedPort(const PublishedPort&) = delete;
  PublishedPort& operator=(const PublishedPort&) = delete;

  const std::filesystem::path& path() const { return link_; }

 private:
  std::filesystem::path link_;
  std::filesystem::path about_;
};

// Creates `dir` with mode 0700 when it is missing; throws std::runtime_error,
// changing nothing, when it is not private (see why_not_private): someone
// else could then plant links the console would trust.
void prepare_ports_dir(const std::filesystem::path& dir);

// The <pid> that ends a published link's name; nothing when the name does
// not end in "-<digits>".
std::optional<pid_t> publisher_of(const std::string& link_name);

// The URL a published link's bridge leads to, from the file beside it;
// empty for a simulated board, or when the file is not a plain file saying
// "bridge <url>". Reads at most a few hundred bytes and never blocks.
std::string published_bridge_url(const std::filesystem::path& link);

// Removes the links in `dir` whose publisher is no longer a process of this
// user (a board killed without a chance to clean up), and what they said
// about themselves; leaves everything else.
void remove_dead_links(const std::filesystem::path& dir);

}  // namespace quenvaro::ports
