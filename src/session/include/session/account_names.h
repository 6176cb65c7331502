// Users and groups: names from the system's account databases, through the
// reentrant lookups (getpwuid's and getgrgid's results live in buffers
// shared by all threads), and this process's own groups.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quenvaro::session {

// The name, or the number as text when no entry has it.
std::string user_name(uid_t uid);
std::string group_name(gid_t gid);

std::optional<gid_t> group_id(const std::string& name);

// Whether this process has the group, as its effective or a supplementary one.
bool in_group(gid_t gid);

}  // namespace quenvaro::session
