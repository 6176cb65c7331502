#include "link/open_port.h"

#include <cerrno>

#include "link/network_address.h"
#include "link/network_serial_port.h"
#include "link/port_descriptor.h"
#include "link/posix_serial_port.h"

namespace quenvaro {

namespace {

using namespace std::chrono_literals;

// ser2net refuses a client that comes while it is still letting the last
// one go just as it refuses a second client: "Port's device already in
// use". The first passes within a moment, so a refused open is tried once
// more after this pause.
constexpr auto IN_USE_RETRY_PAUSE = 50ms;

std::unique_ptr<SerialPort> open_network_port(const std::string& name,
                                              const NetworkAddress& address,
                                              const PortSettings& settings) {
  try {
    return std::make_unique<NetworkSerialPort>(name, address, settings);
  } catch (const SerialError& e) {
    if (e.code() != std::errc::device_or_resource_busy) throw;
  }
  if (poll_for(-1, 0, IN_USE_RETRY_PAUSE, settings.cancel_fd) < 0) {
    throw SerialError(std::error_code(errno, std::generic_category()), name);
  }
  return std::make_unique<NetworkSerialPort>(name, address, settings);
}

}  // namespace

std::unique_ptr<SerialPort> open_port(const std::string& name, const PortSettings& settings) {
  if (!is_network_port_name(name)) return open_posix_port(name, settings);
  const std::optional<NetworkAddress> address = parse_network_address(name);
  if (!address) {
    throw SerialError(std::error_code(EINVAL, std::generic_category()), name,
                      {.operation = PortOperation::Address});
  }
  return open_network_port(name, *address, settings);
}

}  // namespace quenvaro
