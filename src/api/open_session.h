// The one place the library opens a port: the name chosen as hand_ctl
// chooses it, the programs' opener (the published-board check, exclusive
// open, failures in the operator's words) and the session over it.
#pragma once

#include <memory>
#include <string>

#include "session/session.h"

namespace quenvaro::api {

// An open session on `port`. Throws quenvaro::Error (CannotOpen) with
// hand_ctl's reason. A network connect that waits ends when `cancel_fd`
// turns readable.
std::unique_ptr<session::Session> open_session(const std::string& port, int cancel_fd);

}  // namespace quenvaro::api
