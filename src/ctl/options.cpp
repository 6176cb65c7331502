/*
 * Turns hand_ctl's arguments into one CtlOptions with CLI11 and chooses its single action. The
 * global options are declared on the main app and, through fallthrough, are also taken after a
 * subcommand. Checks that need several values at once run only after parsing has finished. Every
 * refusal is a std::invalid_argument, and main turns that into a usage exit. usage() returns the
 * help text, with the exit code table appended at its end.
 */
#include "ctl/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <map>
#include <stdexcept>

#include "cli/parse_and_refuse.h"
#include "ctl/command_words.h"
#include "ctl/exit_codes.h"
#include "ctl/speed.h"
#include "link/network_address.h"
#include "ports/port_name.h"

namespace quenvaro::ctl {

namespace {

// Its keys are the same three words that --wait accepts through IsMember, so the later
// WAIT_WORDS.at(wait) only ever sees a key that is present.
const std::map<std::string, Want> WAIT_WORDS = {
    {"none", Want::Written}, {"ok", Want::Answered}, {"done", Want::Done}};

// A CLI11 validator accepts the value when it returns an empty string and shows any other string
// as the error. parse_command_line later dereferences parse_duration's result without checking it,
// and that relies on this validator having passed first.
const CLI::Validator DURATION(
    [](const std::string& text) {
      return parse_duration(text) ? std::string() : "not a time: " + text + " (say 5s or 800ms)";
    },
    "TIME");

// A speed is accepted only when from_chars reads the whole text as a double within SPEED_MIN to
// SPEED_MAX, both ends included. For example, "2x" stops at 'x' so ptr is not end and it is
// refused, while "1.5" is accepted.
const CLI::Validator SPEED(
    [](const std::string& text) {
      double factor = 0;
      const char* end = text.data() + text.size();
      // from_chars ignores the locale, so the decimal separator is always '.'.
      const auto [ptr, ec] = std::from_chars(text.data(), end, factor);
      const bool ok = ec == std::errc() && ptr == end && factor >= SPEED_MIN && factor <= SPEED_MAX;
      return ok ? std::string() : "not a speed: " + text + " (0.1 to 4)";
    },
    "F");

// The name a bridge or recorder publishes under: one file name.
void check_published_name(const std::string& name) {
  // An empty name is refused, and so is any name containing '/'. For example, "rig-a" is accepted
  // while "a/b" and "../x" are refused.
  if (name.empty() || name.find('/') != std::string::npos) {
    throw std::invalid_argument("--name " + ports::printable_port_name(name) +
                                ": a name without '/'");
  }
}

// A network port's name that cannot be read is refused here, before
// anything is opened; `what` says where it was given.
void check_network_name(const std::string& what, const std::string& name) {
  // Any name that parse_network_address can read is accepted here, and every other name is
  // refused.
  if (parse_network_address(name)) return;
  throw std::invalid_argument(what + " " + ports::printable_port_name(name) +
                              ": a network port is rfc2217://HOST:PORT or socket://HOST:PORT, "
                              "PORT 1 to 65535");
}

}  // namespace

// The argument list is taken by value so that it can be moved into cli::parse.
CtlOptions parse_command_line(std::vector<std::string> args) {
  CtlOptions o;
  bool help = false;
  bool version = false;
  bool quiet = false;
  bool json = false;
  // The default "ok" maps to Want::Answered. An empty timeout means --timeout was not given.
  std::string wait = "ok";
  std::string timeout;
  CLI::App app("hand_ctl");
  app.set_help_flag();
  app.fallthrough();  // the global options after the command too
  // disable_flag_override refuses value forms such as --help=false, so each of these flags can
  // only turn its bool on.
  app.add_flag("-h,--help", help)->disable_flag_override();
  app.add_flag("--version", version)->disable_flag_override();
  app.add_option("-p,--port", o.port);
  app.add_flag("--json", json)->disable_flag_override();
  app.add_flag("-q,--quiet", quiet)->disable_flag_override();
  app.add_option("--wait", wait)->check(CLI::IsMember({"none", "ok", "done"}));
  app.add_option("--timeout", timeout)->check(DURATION);
  app.add_flag("--dry-run", o.dry_run)->disable_flag_override();
  app.add_option("--trace", o.trace);
  app.add_option("--speed", o.run.speed)->check(SPEED);
  // Zero subcommands is allowed, so a bare command word, -h or --version stands alone, and a
  // second subcommand is refused.
  app.require_subcommand(0, 1);
  auto* list = app.add_subcommand("list", "the ports");
  auto* run = app.add_subcommand("run", "a sequence file");
  run->add_option("FILE", o.file)->required();
  auto* session = app.add_subcommand("session", "JSON requests on stdin");
  auto* bridge = app.add_subcommand("bridge", "a network port as a local board");
  bridge->add_option("URL", o.bridge.url)->required();
  bridge->add_option("--name", o.bridge.name);
  bridge->add_flag("--once", o.bridge.once)->disable_flag_override();
  auto* record = app.add_subcommand("record", "the console's actions into a sequence file");
  record->add_option("FILE", o.record.file)->required();
  record->add_option("--name", o.record.name);
  record->add_flag("--force", o.record.force)->disable_flag_override();
  const CommandWords words(app);
  cli::parse(app, std::move(args));

  // The two flags are parsed independently of each other, so the clash between them can only be
  // seen after parsing.
  if (json && quiet) throw std::invalid_argument("--json and --quiet exclude each other");
  // --json takes precedence over --quiet, and Text is the default. The two are never both set at
  // this point, because the check above has already thrown.
  o.format = json ? Format::Json : quiet ? Format::Quiet : Format::Text;
  o.run.want = WAIT_WORDS.at(wait);
  // The timeout text has already passed DURATION, so the dereference here always gets a value. For
  // example, "800ms" is parsed, while no --timeout at all gives DEFAULT_DONE_TIMEOUT.
  o.run.done_timeout = timeout.empty() ? DEFAULT_DONE_TIMEOUT : *parse_duration(timeout);
  // Only ports written in network form are checked here. Device paths and board names are left as
  // they were given.
  if (is_network_port_name(o.port)) check_network_name("-p", o.port);
  // The branch order sets the precedence: help beats version, which beats any subcommand, which
  // beats a command word. For example, "hand_ctl run x.seq --help" becomes Help, and the file is
  // never read.
  if (help) {
    o.action = CtlOptions::Action::Help;
  } else if (version) {
    o.action = CtlOptions::Action::Version;
  } else if (list->parsed()) {
    o.action = CtlOptions::Action::List;
  } else if (run->parsed()) {
    o.action = CtlOptions::Action::Run;
  } else if (session->parsed()) {
    // A session always prints JSON, so --json is accepted there, but --quiet and --dry-run are
    // refused.
    if (quiet || o.dry_run) throw std::invalid_argument("session speaks JSON and opens the port");
    o.action = CtlOptions::Action::Session;
    o.format = Format::Json;
  } else if (bridge->parsed()) {
    // Unlike list and run, bridge and record refuse --dry-run, since their actions send nothing of
    // their own to plan.
    if (o.dry_run) throw std::invalid_argument("bridge sends nothing of its own to plan");
    // The name is checked before the URL, so when both are bad the error reports the name.
    check_published_name(o.bridge.name);
    check_network_name("bridge", o.bridge.url);
    o.action = CtlOptions::Action::Bridge;
  } else if (record->parsed()) {
    if (o.dry_run) throw std::invalid_argument("record sends nothing of its own to plan");
    check_published_name(o.record.name);
    o.action = CtlOptions::Action::Record;
  } else if (const auto command = words.command()) {
    o.action = CtlOptions::Action::Command;
    // Each one-shot command starts from a fresh ControlState, so nothing is carried over from an
    // earlier run.
    ControlState start;
    // The plan here is exactly one step, which is the plan run_one_shot expects.
    o.plan.steps.emplace_back(command_step(*command, start));
  } else {
    // This is reached when no subcommand was parsed and no command word was given, for example for
    // "hand_ctl -p X" alone.
    throw std::invalid_argument(
        "say what to do: a command, list, run FILE, session, bridge URL or record FILE");
  }
  return o;
}

// The text ends with "Exit codes:" and the table from exit_code_table() is appended directly after
// it.
std::string usage() {
  return R"(Usage: hand_ctl [options] COMMAND
       hand_ctl [options] run FILE|-
       hand_ctl [options] session
       hand_ctl bridge URL [--name NAME] [--once]
       hand_ctl record FILE -p PORT [--name NAME] [--force]
       hand_ctl list [--json]

Commands the Quenvaro dexterous hand from scripts and test rigs, over the
console's own link: the same frames, the same log lines. Before its first
command it sends nop until the board answers (every 100 ms, for up to 1 s).

Commands, each one frame, exactly as the console sends it:
  rock scissors paper thumbs_up ok pinch open close index taunt1 taunt2
                    a gesture, by its command name or its button label
                    (石头 剪刀 布 真棒 OK 捏合 张开 握拳 指向 嘲讽1 嘲讽2)
  side right|left   the hand side
  angles A0 ... A7  the eight servo angles, 0 to 180, in servo order
  finger index|middle|ring|thumb [--bend B] [--swing S]
                    one finger's bend (-70 to 70, default 0) and swing (60 to
                    120, default 90) mixed into its two servos, the other six
                    at 90, as the console's finger panel does
  stop, repeat, nop
  list              the ports the console would list
  run FILE          a sequence, one command a line ("-": standard input):
                    the commands above, and
                      sleep 250ms          the next frame that long after
                                           the last one on the wire
                      wait ok|done [TIME]  for the last frame's answer
                      loop N ... end       the lines between, N times
                      pose NAME A0 ... A7  names eight angles, sends nothing
                      angles NAME          the pose, one frame
                      move A0 ... A7 over TIME [smooth|linear]
                      move NAME over TIME [smooth|linear]
                                           from the angles carried to the
                                           target in TIME, a frame per link
                                           pace (10 ms); smooth, the
                                           default, eases in and out
                      include FILE         FILE's poses and steps here,
                                           FILE relative to this file's
                                           folder; each file is read once
                      # comment
                    The angles carry from line to line, through loops too.
                    A move after a gesture starts from the angles carried
                    (the board's preset angles are unknown). A pose's name
                    is letters, digits, _ and -, starting with a letter, no
                    command or keyword; it is named once, before its use.
                    The whole file is checked before anything is opened,
                    each mistake as FILE:LINE; sleeps count from the last
                    frame on the wire, and frames stay at least 10 ms apart.
                    A pose library, and a smooth grasp that includes it:
                      poses.seq:  pose open_hand 40 40 40 40 40 40 40 40
                                  pose grip 150 30 150 30 150 30 140 50
                      grasp.seq:  include poses.seq
                                  angles open_hand
                                  move grip over 1.5s
                                  sleep 2s
                                  move open_hand over 800ms linear
  session           requests as JSON lines on standard input, answered with
                    the events as --json prints them and, per request, a
                    {"kind":"result","result":"ok"|"failed","code":N,
                    "meaning":"...","line":L} (first one for the probe, line
                    0), N from the table below; each request is done before
                    the next line is read; malformed lines get code 2 and the
                    session goes on. Requests, one flat object a line:
                      {"cmd":"gesture","name":"rock"}   (or a label: "石头")
                      {"cmd":"angles","angles":[90,90,90,90,90,90,90,90]}
                      {"cmd":"finger","finger":"index","bend":30,"swing":90}
                      {"cmd":"side","side":"left"}
                      {"cmd":"stop"} {"cmd":"repeat"} {"cmd":"nop"}
                      {"cmd":"pose","name":"grip","angles":[...]}
                                   (names eight angles; sends nothing)
                      {"cmd":"move","angles":[...],"over":"800ms",
                       "profile":"smooth"|"linear"}   (or "pose":"grip")
                                   (from the angles carried; smooth unless
                                   "linear")
                    each may add "wait":"none"|"ok"|"done" and "timeout":"5s"
                    (defaults --wait, --timeout); angles carry over as in
                    run. It ends at the end of input (exit 0), when no board
                    answers the probe (4), the link is lost (7) or a signal
                    stops the hand (128+N)
  bridge URL        a hand on another machine (rfc2217://HOST:PORT or
                    socket://HOST:PORT, as ser2net serves it) made a local
                    board: a pseudo-terminal published as NAME-<pid> (--name,
                    default bridge) that the console lists and opens, the
                    bytes relayed both ways as they come. A line per publish
                    and per drop; on a drop the pseudo-terminal is closed
                    (the console sees the link lost) and the far side is
                    tried every second, then published afresh under the same
                    name. A first connect that fails is retried too, unless
                    --once (then exit 3). It ends on a signal (128+N)
  record FILE       teaching through the console: PORT's bytes relayed both
                    ways through a pseudo-terminal published as NAME-<pid>
                    (--name, default record), which the console lists and
                    opens, and what the operator does written to FILE as a
                    sequence, line by line: gestures, side, stop and repeat
                    by their words, a slider drag as "move A0 ... A7 over T
                    linear" keyframes within 1 degree of every frame sent,
                    the pauses as sleeps (not the connect's nop). An
                    existing FILE is refused (exit 2) unless --force.
                    Ctrl-C (SIGINT) or SIGTERM ends it, the file complete
                    (exit 0); the hand's side lost closes the terminal
                    (exit 7). Replay it with run FILE

Options (before or after the command):
  -p, --port PORT   a device (/dev/ttyUSB0), a link, a published board's
                    name (hand-sim-4242), or a hand that ser2net serves on
                    another machine: rfc2217://HOST:PORT (telnet, RFC 2217)
                    or socket://HOST:PORT (raw TCP), HOST a name, an address
                    or [an IPv6 address]; without it, the one port present
  --wait none|ok|done
                    what the end waits for: the frame written, its status
                    response (ok, the default; within 500 ms as the console
                    expects), or also its 完成. A run that waits for answers
                    ends at the first refused or unanswered command
  --timeout TIME    how long a 完成 may take (default 5s)
  --dry-run         print every frame with its planned time, open nothing
  --speed F         every sleep and move F times as fast (0.1 to 4); frames
                    stay at least 10 ms apart
  --json            one JSON object a line per event (list: the ports)
  -q, --quiet       print only errors
  --trace FILE      also every event as a JSON line into FILE, whatever
                    the output (written anew)
  -h, --help        this text
  --version         the version

Exit codes:
)" + exit_code_table();
}

}  // namespace quenvaro::ctl
