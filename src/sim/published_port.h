// A symlink to our pty slave in the per-user published-ports directory,
// where the console looks for simulated boards. Removed when destroyed.
#pragma once

#include <filesystem>
#include <string>

namespace quenvaro::sim {

class PublishedPort {
 public:
  // Creates `dir` with mode 0700 when it is missing. Throws
  // std::runtime_error, changing nothing, when `dir` is not a directory,
  // belongs to another user or is writable by group or others (someone else
  // could then plant links the console would trust), or when the link cannot
  // be made. A stale link of the same name is replaced.
  PublishedPort(const std::filesystem::path& dir, const std::string& name,
                const std::string& target);
  ~PublishedPort();
  PublishedPort(const PublishedPort&) = delete;
  PublishedPort& operator=(const PublishedPort&) = delete;

  const std::filesystem::path& path() const { return link_; }

 private:
  std::filesystem::path link_;
};

// Throws std::runtime_error when `dir` is unfit for publishing (see above);
// creates it when missing.
void prepare_published_dir(const std::filesystem::path& dir);

}  // namespace quenvaro::sim
