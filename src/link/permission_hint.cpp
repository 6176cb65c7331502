/*
 * Builds the text shown when opening a device fails for lack of permission, using the device's
 * owner and group. If the device belongs to a serial-only group that this user is not in, it
 * suggests joining that group.
 */
#include "link/permission_hint.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "link/account_names.h"
#include "link/error_text.h"

namespace quenvaro {

namespace {

// Groups that give access to serial devices and nothing much else.
constexpr std::array<std::string_view, 2> SERIAL_GROUPS = {"dialout", "uucp"};

}  // namespace

std::string permission_hint(const std::string& device) {
  struct stat st {};
  // If stat itself fails, only the plain permission text is returned, with no owner or group.
  if (::stat(device.c_str(), &st) != 0) return std::string(port_error_text(EACCES));
  const std::string group = group_name(st.st_gid);
  const bool serial_group =
      std::find(SERIAL_GROUPS.begin(), SERIAL_GROUPS.end(), group) != SERIAL_GROUPS.end();
  // A member of the group who is still refused gets the general text with owner and group instead,
  // since joining would not help.
  if (serial_group && !in_group(st.st_gid)) {
    return "权限不足：请把当前用户加入 " + group + " 组 (sudo usermod -aG " + group +
           " $USER)，然后重新登录";
  }
  return std::string(port_error_text(EACCES)) + "（属主 " + user_name(st.st_uid) + "，属组 " +
         group + "）";
}

}  // namespace quenvaro
