/*
 * Carries out the action hand_ctl's options chose. Help, version and port listing print and
 * return; bridge and record run under their own signal watch. Command, run and session either
 * print the planned schedule for a dry run or open a port and run on it. Exit codes come from the
 * Exit table, and a signal or a closed stdout ends with exit_after_signal.
 */
#include "ctl/actions.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "ctl/bridge.h"
#include "ctl/exit_codes.h"
#include "ctl/output.h"
#include "ctl/port_choice.h"
#include "ctl/port_listing.h"
#include "ctl/record.h"
#include "ctl/runner.h"
#include "ctl/schedule.h"
#include "ctl/sequence.h"
#include "ctl/session_loop.h"
#include "ctl/signal_watch.h"
#include "ctl/speed.h"
#include "link/serial_error.h"
#include "ports/port_list.h"
#include "ports/ports_dir.h"
#include "session/port_texts.h"
#include "session/session.h"

namespace quenvaro::ctl {

namespace {

void list_ports_out(Format format) {
  std::fputs(port_listing(ports::list_port_infos(), format).c_str(), stdout);
}

// 0, or 141 when stdout was closed on it, as a run would end.
int dry_run(const CtlOptions& o, Output& out) {
  // Listed at 0 ms first, as a real run opens by sending nop until the board answers.
  out.planned(std::chrono::milliseconds{0}, "nop, sent until answered", build_frame(CMD.at("nop")));
  for (const Planned& p : schedule(o.plan, o.run.done_timeout)) {
    // Planning stops as soon as standard output fails.
    if (out.out_failure()) break;
    out.planned(p.at, p.note, p.frame ? ByteView(*p.frame) : ByteView());
  }
  if (!out.out_failure()) return code(Exit::Done);
  out.error("standard output was closed");
  return exit_after_signal(SIGPIPE);
}

int run_on_port(const CtlOptions& o, Output& out) {
  std::string port;
  try {
    // The ports are listed only when no port was named.
    port = choose_port(o.port, o.port.empty() ? ports::list_ports() : std::vector<std::string>{},
                       ports::ports_dir());
  } catch (const NoPortChoice& e) {
    out.error(e.what());
    return code(Exit::CannotOpen);
  }
  // Before the worker's thread starts, so that it inherits the blocked mask.
  SignalWatch signals;
  session::Session session;
  try {
    // A signal ends a network connect that waits, at once and with nothing sent.
    session.open(port, PortSettings{.cancel_fd = signals.fd()});
  } catch (const SerialError& e) {
    // A failed open caused by a caught signal exits as that signal would, not as a connect error.
    if (const auto sig = signals.take()) return exit_after_signal(*sig);
    out.error(session::connect_failed_text(e));
    return code(Exit::CannotOpen);
  }
  out.message("已连接 " + port);
  Runner runner(session, out, signals, o.run);
  // A session takes its commands from standard input.
  if (o.action == CtlOptions::Action::Session) return run_session(runner, out, o.run, STDIN_FILENO);
  return runner.run(o.plan);
}

}  // namespace

int run_action(const CtlOptions& o, Output& out, const std::string& version) {
  switch (o.action) {
    case CtlOptions::Action::Help:
      std::fputs(usage().c_str(), stdout);
      return code(Exit::Done);
    case CtlOptions::Action::Version:
      std::printf("hand_ctl %s\n", version.c_str());
      return code(Exit::Done);
    case CtlOptions::Action::List:
      list_ports_out(o.format);
      return code(Exit::Done);
    case CtlOptions::Action::Bridge: {
      SignalWatch signals;
      return run_bridge(o.bridge, signals);
    }
    case CtlOptions::Action::Record: {
      SignalWatch signals;
      return run_record(o.record, o.port, version, signals);
    }
    case CtlOptions::Action::Command:
    case CtlOptions::Action::Run:
    case CtlOptions::Action::Session:
      break;
  }
  // A dry run returns without out.exit, as no port was opened.
  if (o.dry_run) return dry_run(o, out);
  const int exit_code = run_on_port(o, out);
  out.exit(exit_code);
  return exit_code;
}

}  // namespace quenvaro::ctl
