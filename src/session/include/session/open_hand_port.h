// How the programs open a port by name: link's open_port with the check
// that a published board is one, and every failure, at the open and after
// it, in the operator's words (session/port_texts).
#pragma once

#include <memory>
#include <string>

#include "link/serial_port.h"

namespace quenvaro::session {

// The programs' one opener: Connection::connect opens through it and hands
// the open port to the worker; the bridge and the recorder hold what it
// opens themselves. A port in this user's ports directory opens only when
// it is a simulated board of this user
// (ports::check_board before the open, ports::is_board_terminal on the open
// descriptor); otherwise LinkErrc::BoardGone ("模拟控制板已不在运行") for a
// board that has gone, LinkErrc::NotABoard ("不是本用户的模拟控制板") for
// anything else. A link swapped between the check and the
// open is caught on the descriptor, after PosixSerialPort's own checks
// passed (a pseudo-terminal of this user, in no session's use) and before
// the first byte; closing it puts its settings back. Every other name goes
// to open_port as it is. Throws SerialError whose what() is failure_text;
// the port returned throws the same way. Blocks for the open; a network
// port's waits end when settings.cancel_fd turns readable (ECANCELED).
std::unique_ptr<SerialPort> open_hand_port(const std::string& name, const PortSettings& settings);

}  // namespace quenvaro::session
