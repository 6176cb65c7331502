// What the operator reads about a listed port beside its name.
#pragma once

#include <string>

#include "ports/port_list.h"

namespace quenvaro::session {

// What the operator reads about a port beside its name: for a USB adapter
// "制造商 FTDI，产品 FT232R USB UART，序列号 A50285BI，/dev/serial/by-id/usb-…"
// (the fields it has, names shown with ports::printable_port_name); for the other
// kinds what they are ("串口设备", "/dev 中指向终端的链接", "模拟控制板"), a bridge
// with where it leads ("网络桥接（rfc2217://robot:4001）"). Plain text, shared by
// every program that lists ports.
std::string port_description(const ports::PortInfo& port);

}  // namespace quenvaro::session
