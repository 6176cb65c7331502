// `hand_ctl session`: after the probe (its result first, as line 0), one
// request a line from `in_fd` (see session_request.h), each carried out to
// the end it asks for before the next line is read, and answered with its
// events and a result object. A malformed line gets a result with code 2
// and the session goes on; blank lines are skipped. The session ends at the
// end of the input, or when the link is lost or a signal stopped the hand.
//
// Blocking: returns when the session ends. Threads: the main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "ctl/output.h"
#include "ctl/runner.h"

namespace quenvaro::ctl {

// A line longer than this is refused, not gathered without end.
inline constexpr std::size_t MAX_REQUEST_LINE = std::size_t{64} * 1024;

// The process's exit code: 0 when the input ended; the probe's when no
// board answered; 7 for a lost link; 128+N after signal N.
int run_session(Runner& runner, Output& out, const RunSettings& defaults, int in_fd);

}  // namespace quenvaro::ctl
