// Who holds the master side of a pseudo-terminal, read from /proc.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace quenvaro::ports {

// The devpts index N of a pseudo-terminal slave's device number
// (/dev/pts/N); nothing for any other device, /dev/pts/ptmx included.
std::optional<unsigned> pty_slave_index(dev_t rdev);

// Whether process `pid` exists and runs as `uid` (real and effective).
bool is_process_of(pid_t pid, uid_t uid);

// Whether process `pid` has a pseudo-terminal master open whose slave is
// /dev/pts/<index>: a ptmx descriptor whose /proc/<pid>/fdinfo shows that
// tty-index. False when /proc does not let us look. `proc` is where /proc
// is, for tests.
bool holds_pty_master(pid_t pid, unsigned index, const std::filesystem::path& proc = "/proc");

}  // namespace quenvaro::ports
