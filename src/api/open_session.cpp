/*
 * Picks the port the way hand_ctl does, listing ports only when none was named, then opens a
 * Session on it. Both failures, having no port to choose and a serial error, become
 * Error(CannotOpen) with hand_ctl's text.
 */
#include "open_session.h"

#include "ctl/port_choice.h"
#include "link/serial_error.h"
#include "ports/port_list.h"
#include "ports/ports_dir.h"
#include "quenvaro/hand.h"
#include "session/port_texts.h"

namespace quenvaro::api {

std::unique_ptr<session::Session> open_session(const std::string& port, int cancel_fd) {
  std::string chosen;
  try {
    chosen = ctl::choose_port(port, port.empty() ? ports::list_ports() : std::vector<std::string>{},
                              ports::ports_dir());
  } catch (const ctl::NoPortChoice& e) {
    throw Error(Errc::CannotOpen, e.what());
  }
  auto session = std::make_unique<session::Session>();
  try {
    session->open(chosen, PortSettings{.cancel_fd = cancel_fd});
  } catch (const SerialError& e) {
    throw Error(Errc::CannotOpen, session::connect_failed_text(e));
  }
  return session;
}

}  // namespace quenvaro::api
