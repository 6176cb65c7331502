/*
 * Chooses where published ports live and judges whether a directory is private enough; ports_dir
 * uses that judgement to pick between the runtime directory and a per-uid path in /tmp.
 */
#include "ports/ports_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace quenvaro::ports {

namespace fs = std::filesystem;

std::optional<std::string> why_not_private(const fs::path& dir) {
  struct stat st {};
  // lstat does not follow links, so a symlink to a directory fails the next check; a missing path
  // yields the errno text, such as "No such file or directory".
  if (::lstat(dir.c_str(), &st) != 0) return std::generic_category().message(errno);
  if (!S_ISDIR(st.st_mode)) return "it is not a directory";
  // Compared with the effective uid, the same one ports_dir puts in the /tmp name.
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "it is writable by group or others (chmod 700 it or remove it)";
  }
  return std::nullopt;
}

fs::path ports_dir() {
  // Whoever can write to the runtime directory can replace quenvaro-ports in it.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored, as is a runtime directory that is not private.
  if (runtime != nullptr && runtime[0] == '/' && !why_not_private(runtime)) {
    return fs::path(runtime) / "quenvaro-ports";
  }
  return fs::path("/tmp") / ("quenvaro-ports-" + std::to_string(::geteuid()));
}

}  // namespace quenvaro::ports
