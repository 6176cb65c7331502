// The operator's words for a port that failed: the one home of every such
// text the console's log, hand_ctl's stderr and the bridge's show. The link
// raises facts (SerialError: the code, the port, the failure); they are
// worded here.
#pragma once

#include <exception>
#include <string>

#include "link/serial_error.h"

namespace quenvaro::session {

// "<port>: <what it means> (<the system's reason>)", the port shown through
// ports::printable_port_name and the reason left out for the link's own refusals:
//   "/dev/ttyUSB0: 设备不存在，可能已拔出 (No such file or directory)"
//   "/dev/ttyUSB0: 已被其他程序占用（minicom，pid 812） (Device or resource busy)"
//   "rfc2217://robot:4001: 无法连接 robot:4001 (Connection refused)"
//   "rfc2217://robot:4001: 已被其他程序占用（服务端：“Port's device already in use”）
//    (Device or resource busy)", what a server said before it closed
//    shown on one line, cut to 80 bytes
//   "socket://robot:4000: 网络连接已被对方关闭" (a clean close; a reset is
//    "网络连接已断开 (Connection reset by peer)")
//   ".../hand-sim-7: 模拟控制板已不在运行"
// An errno the table does not know is told by what was being done
// ("无法打开", "无法读取", "无法写入"). A permission error on a device
// advises on its group: when the device's group is one that serial devices
// belong to (dialout, uucp) and this process is not in it, "权限不足：请把当前
// 用户加入 dialout 组 (sudo usermod -aG dialout $USER)，然后重新登录";
// otherwise only who owns it (tty or disk would let the user into far more
// than serial ports): "权限不足：本用户无权访问此设备（属主 root，属组 tty）".
// Looks the device up (stat, the account databases); safe on any thread.
std::string failure_text(const SerialError& e);

// `e` told in the operator's words: what() is failure_text(e).
SerialError worded(const SerialError& e);

// Whether `e` says the name no longer stands for what it stood for when
// the ports were listed (a published board that ended, a device replaced
// since): a fresh list is the remedy, which each program advises in its own
// words.
bool port_list_outdated(const std::exception& e);

// "连接失败: <what()>": the line for a connect that failed, as the console's
// log and hand_ctl's stderr give it.
std::string connect_failed_text(const std::exception& e);

// A port the operator chose that is no longer listed. The console keeps it
// chosen: its entry reads the name and GONE_PORT_MARK, with
// GONE_PORT_DESCRIPTION beside it, and a connect opens nothing and logs
// gone_choice_text:
//   "连接失败: .../hand-sim-7: 已断开，未打开任何串口（重新出现时自动选中）"
inline constexpr const char* GONE_PORT_MARK = " (已断开)";
inline constexpr const char* GONE_PORT_DESCRIPTION = "已断开，重新出现时自动选中";
std::string gone_choice_text(const std::string& port);

}  // namespace quenvaro::session
