/*
 * Turns a listed port into the line shown beside its name, chosen by the port's kind; only USB
 * ports and published ports with a bridge URL carry details of their own.
 */
#include "session/port_description.h"

#include <array>
#include <utility>

#include "link/network_address.h"
#include "ports/port_name.h"

namespace quenvaro::session {

std::string port_description(const ports::PortInfo& port) {
  switch (port.kind) {
    case ports::PortKind::Usb: {
      const std::array<std::pair<const char*, const std::string*>, 4> fields = {{
          {"制造商 ", &port.usb.manufacturer},
          {"产品 ", &port.usb.product},
          {"序列号 ", &port.usb.serial},
          {"", &port.usb.by_id},
      }};
      std::string text;
      for (const auto& [label, value] : fields) {
        // Empty fields are skipped: with only a manufacturer and a serial number, the text is
        // those two labelled parts joined by the full-width comma; with none at all, the generic
        // USB text is returned instead.
        if (value->empty()) continue;
        if (!text.empty()) text += "，";
        text += label + ports::printable_port_name(*value);
      }
      return text.empty() ? "USB 串口设备" : text;
    }
    case ports::PortKind::Serial:
      return "串口设备";
    case ports::PortKind::DevLink:
      return "/dev 中指向终端的链接";
    case ports::PortKind::Published:
      // A recorder relays to whatever port it was given: a bridge, but a
      // network one only when that port is.
      if (!port.bridge_url.empty()) {
        return (parse_network_address(port.bridge_url) ? "网络桥接（" : "桥接（") +
               ports::printable_port_name(port.bridge_url) + "）";
      }
      return "模拟控制板";
  }
  return {};
}

}  // namespace quenvaro::session
