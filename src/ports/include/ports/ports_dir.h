// Where this user's simulated boards publish their ports, and the rule that
// keeps anyone else from planting links there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quenvaro::ports {

// $XDG_RUNTIME_DIR/quenvaro-ports when the runtime directory is private (see
// why_not_private), else /tmp/quenvaro-ports-<uid>. The directory may not
// exist yet, and is checked again by whoever uses it.
std::filesystem::path ports_dir();

// Why `dir` is unfit to hold published ports: missing, not a directory (a
// symlink to one counts as not), another user's, or writable by group or
// others; nothing when it is private. English, for the simulator's messages.
std::optional<std::string> why_not_private(const std::filesystem::path& dir);

}  // namespace quenvaro::ports
