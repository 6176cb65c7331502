// Texts for errno values: the system's own, and what one means to the
// operator of a serial port.
#pragma once

#include <string>
#include <string_view>

namespace quenvaro {

// The system's text, as strerror gives it. Safe to call from any thread,
// unlike strerror, whose buffer is shared; the worker thread and the GUI
// thread both report system errors.
std::string error_text(int err);

// What `err` from a serial port means to the operator, in Chinese, such as
// "设备不存在，可能已拔出" for ENOENT; empty for a value the table does not
// know. Permission errors get the plain "权限不足" here: advice on a group
// needs the device (see permission_hint).
std::string_view port_error_text(int err);

}  // namespace quenvaro
