#include "link/open_port.h"

#include <cerrno>

#include "link/network_address.h"
#include "link/network_serial_port.h"
#include "link/posix_serial_port.h"

namespace quenvaro {

std::unique_ptr<SerialPort> open_port(const std::string& name, const PortSettings& settings) {
  if (!is_network_port_name(name)) return open_posix_port(name, settings);
  const std::optional<NetworkAddress> address = parse_network_address(name);
  if (!address) {
    throw SerialError(std::error_code(EINVAL, std::generic_category()), name,
                      {.operation = PortOperation::Address});
  }
  return std::make_unique<NetworkSerialPort>(name, *address, settings);
}

}  // namespace quenvaro
