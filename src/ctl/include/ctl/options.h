// hand_ctl's command line: the global options (before or after the
// command), and one command, `list`, `run FILE`, `session`, `bridge URL`, `record FILE` or
// a one-shot command in the words of command_words.h. Everything is checked here, before any port
// is opened; a sequence file is read later by the caller (see sequence.h).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ctl/bridge.h"
#include "ctl/output.h"
#include "ctl/plan.h"
#include "ctl/record.h"
#include "ctl/runner.h"

namespace quenvaro::ctl {

struct CtlOptions {
  enum class Action { Help, Version, List, Command, Run, Session, Bridge, Record };
  Action action = Action::Help;
  std::string port;  // empty: the one present
  Format format = Format::Text;
  RunSettings run;
  bool dry_run = false;
  std::string trace;  // every event as JSON into this file; empty: none
  std::string file;   // Run: the sequence, "-" for stdin
  Plan plan;          // Command: its one frame
  BridgeOptions bridge;
  RecordOptions record;
};

// The default --timeout for a 完成: a gesture takes a few seconds.
inline constexpr std::chrono::milliseconds DEFAULT_DONE_TIMEOUT{5000};

// Parses the arguments after the program name. Throws std::invalid_argument
// naming what is wrong.
CtlOptions parse_command_line(std::vector<std::string> args);

// The --help text, the exit codes included.
std::string usage();

}  // namespace quenvaro::ctl
