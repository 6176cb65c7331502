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

// A network port that could not be reached: "无法连接 127.0.0.1:4001"; the
// system's reason follows in brackets (see SerialError).
std::string connect_failure_text(std::string_view host_port);

// A port name with a network scheme whose address cannot be read.
std::string_view bad_network_address_text();

// An RFC 2217 server that will not take the line settings (baud rate, 8N1,
// no flow control).
std::string_view line_settings_refused_text();

}  // namespace quenvaro
