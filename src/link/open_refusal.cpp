/*
 * Turns a refusal reason from the port checks into a SerialError that carries the port name and a
 * user-facing message. Device refusals map either to the ENOTTY failure from port_failure or to
 * LinkErrc::NotSerial with fixed text. Board problems map to BoardGone or NotABoard. A busy device
 * lists each holding program and pid after the EBUSY text.
 */
#include "link/open_refusal.h"

#include <cerrno>

#include "link/error_text.h"
#include "link/port_name.h"

namespace quenvaro {

SerialError device_refusal(const std::string& port, ports::DeviceRefusal why) {
  switch (why) {
    case ports::DeviceRefusal::NotSerial:
      // ENOTTY, as an open that went ahead would have found out.
      return port_failure(port, ENOTTY, "");
    case ports::DeviceRefusal::SessionTerminal:
      return {LinkErrc::NotSerial, port, "是正在使用的终端，不是控制板的串口"};
    case ports::DeviceRefusal::KernelConsole:
      return {LinkErrc::NotSerial, port, "是系统控制台，不是控制板的串口"};
    case ports::DeviceRefusal::OtherUsersPty:
      return {LinkErrc::NotSerial, port, "是其他用户的终端，不是控制板的串口"};
  }
  // A value that matches no case above gets the same ENOTTY failure as NotSerial.
  return port_failure(port, ENOTTY, "");
}

SerialError board_refusal(const std::string& port, ports::BoardProblem why) {
  // Only Gone is told apart; every other board problem is reported as NotABoard.
  if (why == ports::BoardProblem::Gone) {
    return {LinkErrc::BoardGone, port, "模拟控制板已不在运行，请按 刷新 (F5)"};
  }
  return {LinkErrc::NotABoard, port, "不是本用户的模拟控制板"};
}

SerialError held_by_others(const std::string& port,
                           const std::vector<ports::DeviceHolder>& holders) {
  std::string names;
  for (const ports::DeviceHolder& holder : holders) {
    // The separator goes between entries only, so one holder gives one "program, pid N" entry with
    // no separator.
    if (!names.empty()) names += "；";
    names += printable_port_name(holder.program) + "，pid " + std::to_string(holder.pid);
  }
  return {std::error_code(EBUSY, std::generic_category()), port,
          std::string(port_error_text(EBUSY)) + "（" + names + "）"};
}

SerialError device_changed(const std::string& port) {
  return {LinkErrc::DeviceChanged, port, "设备已被更换，请按 刷新 (F5)"};
}

}  // namespace quenvaro
