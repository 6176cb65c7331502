/*
 * Publishes a pty slave as a symlink in a per-user directory. The directory is first created or
 * checked; the constructor then replaces a stale link and makes the new one, and the destructor
 * unlinks it.
 */
#include "sim/published_port.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "link/error_text.h"

namespace quenvaro::sim {

namespace {
[[noreturn]] void refuse(const std::filesystem::path& dir, const std::string& why) {
  throw std::runtime_error("cannot publish the port in " + dir.string() + ": " + why);
}
}  // namespace

void prepare_published_dir(const std::filesystem::path& dir) {
  // An existing path is not an error here; the checks below decide whether it is fit.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) refuse(dir, error_text(errno));
  struct stat st {};
  // lstat does not follow links, so a symlink standing where the directory should be fails the
  // S_ISDIR check.
  if (::lstat(dir.c_str(), &st) != 0) refuse(dir, error_text(errno));
  if (!S_ISDIR(st.st_mode)) refuse(dir, "it is not a directory");
  if (st.st_uid != ::geteuid()) refuse(dir, "it belongs to another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    refuse(dir, "it is writable by group or others (chmod 700 it or remove it)");
  }
}

PublishedPort::PublishedPort(const std::filesystem::path& dir, const std::string& name,
                             const std::string& target)
    : link_(dir / name) {
  prepare_published_dir(dir);
  struct stat st {};
  // Only a symlink is replaced; any other file of that name stays, and symlink() then fails with
  // that reason.
  if (::lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link_.c_str());
  if (::symlink(target.c_str(), link_.c_str()) != 0) refuse(dir, error_text(errno));
}

// Any failure to unlink is ignored.
PublishedPort::~PublishedPort() { ::unlink(link_.c_str()); }

}  // namespace quenvaro::sim
