// The failures of an open that the link's own checks raise, before or right
// after the open and always before any terminal setting is changed: what the
// operator reads, and a code that tells them apart.
#pragma once

#include <string>
#include <vector>

#include "link/serial_error.h"
#include "ports/board_check.h"
#include "ports/device_holders.h"
#include "ports/tty_device.h"

namespace quenvaro {

// "<port>: 不是串口设备" for anything that is no terminal line, "<port>: 是正在
// 使用的终端，不是控制板的串口" for a session's terminal, and so on.
SerialError device_refusal(const std::string& port, ports::DeviceRefusal why);

// "<port>: 模拟控制板已不在运行，请按 刷新 (F5)" for a board that has gone,
// "<port>: 不是本用户的模拟控制板" for anything else.
SerialError board_refusal(const std::string& port, ports::BoardProblem why);

// "<port>: 已被其他程序占用（minicom，pid 812）", every holder named.
SerialError held_by_others(const std::string& port,
                           const std::vector<ports::DeviceHolder>& holders);

// The device behind the name changed between the check and the open.
SerialError device_changed(const std::string& port);

}  // namespace quenvaro
