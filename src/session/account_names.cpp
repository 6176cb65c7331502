/*
 * Maps user and group ids to names and group names to ids through the reentrant passwd and group
 * lookups, and tells whether the process is a member of a group. Each lookup goes through look_up,
 * which owns the buffer that the entry's strings point into. For that reason the result is read
 * inside the callback and not returned as an entry. A missing entry becomes the number as text, or
 * nothing for a group name.
 */
#include "session/account_names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace quenvaro::session {

namespace {

// Runs a get*_r lookup, growing its buffer until the entry fits, and hands
// the entry found (or nullptr) to `read` while the buffer still holds it.
template <typename Entry, typename Lookup, typename Read>
auto look_up(Lookup lookup, Read read) {
  Entry entry{};
  Entry* found = nullptr;
  std::vector<char> buffer(1024);
  // Only ERANGE retries, with the buffer doubling from 1024 to 2048 and so on. Any other error, or
  // no entry at all, leaves found null.
  while (lookup(&entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  return read(found);
}

}  // namespace

std::string user_name(uid_t uid) {
  return look_up<passwd>(
      [uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return ::getpwuid_r(uid, entry, buffer, size, found);
      },
      [uid](const passwd* found) {
        // A uid with no entry shows as its number, for example 1000 gives "1000".
        return found ? std::string(found->pw_name) : std::to_string(uid);
      });
}

std::string group_name(gid_t gid) {
  return look_up<group>(
      [gid](group* entry, char* buffer, std::size_t size, group** found) {
        return ::getgrgid_r(gid, entry, buffer, size, found);
      },
      [gid](const group* found) {
        return found ? std::string(found->gr_name) : std::to_string(gid);
      });
}

std::optional<gid_t> group_id(const std::string& name) {
  return look_up<group>(
      [&name](group* entry, char* buffer, std::size_t size, group** found) {
        return ::getgrnam_r(name.c_str(), entry, buffer, size, found);
      },
      [](const group* found) {
        // An unknown group name gives nothing.
        return found ? std::optional<gid_t>(found->gr_gid) : std::nullopt;
      });
}

bool in_group(gid_t gid) {
  // The effective gid is tested first because getgroups may leave it out.
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  // A getgroups error of -1 clamps to an empty range and gives false; if fewer groups come back
  // than counted, only those are searched.
  const auto end = groups.begin() + std::clamp(got, 0, count);
  return std::find(groups.begin(), end, gid) != end;
}

}  // namespace quenvaro::session
