// What `hand_ctl list` prints: every port the console would list, with what
// tells them apart (a USB adapter's maker, product, serial number and by-id
// name; where a link leads; a published board's process, and a bridge's URL).
#pragma once

#include <string>
#include <vector>

#include "ctl/output.h"
#include "ports/port_list.h"

namespace quenvaro::ctl {

// Text: one port a line, "<path>\t<description>", names shown printable.
// Json: one array of objects with "port", "kind", "description", the USB
// fields, "target" for a link, "pid" for a published board and "url" for a
// bridge.
std::string port_listing(const std::vector<ports::PortInfo>& ports, Format format);

}  // namespace quenvaro::ctl
