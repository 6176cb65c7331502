// Advice for a serial device this user may not open.
#pragma once

#include <string>

namespace quenvaro {

// When the device belongs to a group that serial devices belong to (dialout,
// uucp) and this process is not in it: "权限不足：请把当前用户加入 dialout 组
// (sudo usermod -aG dialout $USER)，然后重新登录". Otherwise no group is
// suggested (tty or disk would let the user into far more than serial
// ports), only who owns the device: "权限不足：本用户无权访问此设备（属主
// root，属组 tty）". The plain "权限不足" text when the device cannot be seen.
std::string permission_hint(const std::string& device);

}  // namespace quenvaro
