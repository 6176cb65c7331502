#include "open_session.h"

#include "ctl/port_choice.h"
#include "link/port_list.h"
#include "link/serial_error.h"
#include "ports/ports_dir.h"
#include "quenvaro/hand.h"
#include "session/open_hand_port.h"
#include "session/port_texts.h"

namespace quenvaro::api {

std::unique_ptr<session::Session> open_session(const std::string& port, int cancel_fd) {
  std::string chosen;
  try {
    chosen = ctl::choose_port(port, port.empty() ? list_ports() : std::vector<std::string>{},
                              ports::ports_dir());
  } catch (const ctl::NoPortChoice& e) {
    throw Error(Errc::CannotOpen, e.what());
  }
  auto session = std::make_unique<session::Session>(
      [cancel_fd](const std::string& name, PortSettings settings) {
        settings.cancel_fd = cancel_fd;
        return session::open_hand_port(name, settings);
      });
  try {
    session->open(chosen);
  } catch (const SerialError& e) {
    throw Error(Errc::CannotOpen, session::connect_failed_text(e));
  }
  return session;
}

}  // namespace quenvaro::api
