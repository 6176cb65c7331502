// hand_ctl bridge: a hand served on another machine (ser2net, rfc2217:// or
// socket://) made a local board. The network port is opened with
// session::open_hand_port() (failures in the console's words); a pseudo-terminal is held and
// published as NAME-<pid>, as the simulator publishes its own, so the console lists and opens it
// like any board. Bytes are relayed both ways as they come, unparsed: the console's link does the
// framing. A console that ends without clearing the pseudo-terminal's
// exclusive mode (killed while connected) does not leave it busy: the
// bridge clears it after the console's last close (ports::PtyMaster).
//
// When the connection drops, the pseudo-terminal is closed at once (the
// console's side hangs up) and withdrawn; the network port is retried every
// second and a fresh pseudo-terminal published under the same name.
#pragma once

#include <string>

#include "ctl/signal_watch.h"

namespace quenvaro::ctl {

struct BridgeOptions {
  std::string url;
  std::string name = "bridge";
  bool once = false;  // a first connect that fails ends it (exit 3)
};

// Runs on the calling thread until a signal from `signals` (the exit code
// 128+N, after unpublishing) or, with `once`, until the first connect fails
// (exit 3, the reason on stderr). One line on stdout per publish, drop and
// wait for the far side.
int run_bridge(const BridgeOptions& options, SignalWatch& signals);

}  // namespace quenvaro::ctl
