// hand_ctl: the hand from scripts and test rigs. The work is in the ctl
// library; this reads the command line, maps what it refuses to exit codes
// and runs the action: a one-shot command through libquenvaro-hand, which
// the tool so proves.
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "cli/parse_and_refuse.h"
#include "ctl/actions.h"
#include "ctl/exit_codes.h"
#include "ctl/one_shot.h"
#include "ctl/options.h"
#include "ctl/output.h"
#include "ctl/sequence.h"
#include "ctl/speed.h"

int main(int argc, char** argv) {
  using namespace quenvaro;
  using namespace quenvaro::ctl;
  // A reader that goes away is seen as a failed write, and stops the hand.
  std::signal(SIGPIPE, SIG_IGN);
  CtlOptions o;
  try {
    o = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (o.action == CtlOptions::Action::Run) o.plan = read_sequence_file(o.file);
    o.plan = at_speed(std::move(o.plan), o.run.speed);
  } catch (const SequenceError& e) {
    std::fprintf(stderr, "hand_ctl: %s\n", e.what());
    return code(Exit::Usage);
  } catch (const std::invalid_argument& e) {
    return cli::refuse("hand_ctl", e.what());
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace(nullptr, std::fclose);
  if (!o.trace.empty() && !o.dry_run) {
    trace.reset(std::fopen(o.trace.c_str(), "we"));
    if (!trace) return cli::refuse("hand_ctl", "--trace " + o.trace + ": cannot be written");
  }
  Output out(o.format, stdout, stderr, trace.get());
  if (o.action != CtlOptions::Action::Command || o.dry_run) {
    return run_action(o, out, QUENVARO_VERSION);
  }
  const int exit_code = run_one_shot(o, out);
  out.exit(exit_code);
  return exit_code;
}
