// What hand_ctl bridge and hand_ctl record share: a pseudo-terminal
// published as NAME-<pid>, as the simulator publishes its own, so that the
// console lists and opens it like any board, and the bytes relayed between
// it and the hand's port both ways as they come, unparsed: the console's
// link does the framing.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "ctl/signal_watch.h"
#include "link/serial_port.h"
#include "ports/pty_master.h"
#include "ports/published_port.h"

namespace quenvaro::ctl {

// A pty held and published under `name` in this user's ports directory
// until destroyed (the link goes first, then the pty closes: the console's
// side hangs up), saying where it leads (a bridge's URL; empty: nothing
// said). Throws std::runtime_error when either fails.
struct PublishedPty {
  PublishedPty(const std::string& name, const std::string& leads_to);

  ports::PtyMaster pty;
  ports::PublishedPort link;
};

// How a relay ended: a signal's number, or why the connection dropped.
using RelayEnd = std::variant<int, std::string>;

// Sees the console's bytes just after they were written to the port.
using ConsoleTap = std::function<void(ByteView)>;

// Relays between the pty and the port until a signal or a drop. What the
// console's side has no room for yet waits here, within a bound; past it
// the port is left unread until there is room. Clears the exclusive mode a
// console left when it ended without clearing it.
RelayEnd relay(SerialPort& port, ports::PtyMaster& pty, SignalWatch& signals,
               const ConsoleTap& tap = {});

}  // namespace quenvaro::ctl
