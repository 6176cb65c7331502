// hand_ctl's one-shot command (`hand_ctl rock`) through libquenvaro-hand,
// the library it ships: the tool's words become the library's calls, and
// the library's events the tool's lines, so every line, exit code and stop
// is hand_ctl's own. A signal cancels through the library's cancel
// descriptor; a closed stdout stops the hand through stop().
#pragma once

#include "ctl/options.h"
#include "ctl/output.h"

namespace quenvaro::ctl {

// Opens the port, proves the board and sends the command of `options`
// (a plan of one frame) as its --wait asks, printing through `out`; the
// exit code (see exit_codes.h). Blocks until done.
int run_one_shot(const CtlOptions& options, Output& out);

}  // namespace quenvaro::ctl
