// The one way the programs open a port by name.
#pragma once

#include <memory>
#include <string>

#include "link/serial_port.h"

namespace quenvaro {

// rfc2217://HOST:PORT and socket://HOST:PORT open a NetworkSerialPort,
// every other name the POSIX port. Blocks for the open
// (a network port: at most about 4 s, or until settings.cancel_fd turns
// readable). A network server that says its device is in use (EBUSY) is
// asked once more after 50 ms: ser2net says so too while it lets the last
// client go. Throws SerialError naming the port; a network name that cannot
// be read is refused with EINVAL (PortOperation::Address). Knows nothing of published boards and
// words nothing: the programs open through session::open_hand_port, which does both.
std::unique_ptr<SerialPort> open_port(const std::string& name, const PortSettings& settings);

}  // namespace quenvaro
