// hand_ctl record FILE: teaching through the console. The hand's port (a
// device, a published board or a network hand) is opened as the bridge
// opens its far side, and a pseudo-terminal published as NAME-<pid> for the
// console, the bytes relayed both ways as they come (relay.h); the
// console's command frames are written to FILE as a sequence that replays
// them (record_lines.h), each line flushed as soon as it is final, so that
// what was recorded survives a crash.
#pragma once

#include <string>

#include "ctl/signal_watch.h"

namespace quenvaro::ctl {

struct RecordOptions {
  std::string file;
  std::string name = "record";
  bool force = false;  // an existing FILE is written anew
};

// Runs on the calling thread until a signal or the hand's side is lost,
// the file complete either way: 0 after SIGINT or SIGTERM (128+N after
// another signal), 7 when the port is lost (the pty closed first, so the
// console sees the hang-up), 2 when FILE exists (without `force`) or cannot
// be written, 3 when the port cannot be opened. `requested` as -p gave it;
// `version` goes into the file's first line. One line on stdout once
// published; the reasons on stderr.
int run_record(const RecordOptions& options, const std::string& requested,
               const std::string& version, SignalWatch& signals);

}  // namespace quenvaro::ctl
