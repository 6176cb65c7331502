// What hand_ctl does once its command line is read: answers --help,
// --version and `list`, runs a bridge or a recorder until a signal, plans a
// --dry-run, or opens the port and runs the command, the sequence or the
// session on it.
#pragma once

#include <string>

#include "ctl/options.h"
#include "ctl/output.h"

namespace quenvaro::ctl {

// Runs the action `options` ask for, writing through `out`; the exit code
// (see exit_codes.h). `version` is what --version answers and a recording
// names. Blocks until the action ends.
int run_action(const CtlOptions& options, Output& out, const std::string& version);

}  // namespace quenvaro::ctl
