#include "ctl/one_shot.h"

#include <algorithm>
#include <csignal>
#include <memory>
#include <variant>

#include "ctl/exit_codes.h"
#include "ctl/signal_watch.h"
#include "link/link_event.h"
#include "quenvaro/hand.h"

namespace quenvaro::ctl {

namespace {

Wait wait_for(const RunSettings& run) {
  switch (run.want) {
    case Want::Written:
      return Wait::none();
    case Want::Answered:
      break;
    case Want::Done:
      return Wait::done(run.done_timeout);
  }
  return Wait::ok();
}

LinkEvent link_event(LinkEvent::Kind kind, const Event& e) {
  LinkEvent link;
  link.kind = kind;
  link.bytes.assign(e.bytes.begin(), e.bytes.end());
  link.message = e.reason;
  link.count = e.count;
  link.time = e.time;
  return link;
}

// A library event as hand_ctl's own run prints it.
void show(const Event& e, Output& out) {
  switch (e.kind) {
    case Event::Kind::Sent:
      return out.event(link_event(LinkEvent::Kind::TX, e));
    case Event::Kind::Received:
      return out.event(link_event(LinkEvent::Kind::RX, e));
    case Event::Kind::WriteFailed:
      return out.event(link_event(LinkEvent::Kind::Error, e));
    case Event::Kind::Lost:
      return out.event(link_event(LinkEvent::Kind::Lost, e));
    case Event::Kind::Discarded:
      return out.event(link_event(LinkEvent::Kind::Discarded, e));
    case Event::Kind::Message:
      return out.message(e.text);
    case Event::Kind::Error:
      return out.error(e.text);
  }
}

// The command's one frame as the library's call that sends it.
void send(Hand& hand, const SendStep& step, Wait wait) {
  if (step.id == CMD.at("stop")) return hand.stop(wait);
  if (step.id == CMD.at("direct")) {
    Angles angles{};
    std::copy_n(step.payload.begin(), angles.size(), angles.begin());
    hand.angles(angles, wait);
  } else if (step.id == CMD.at("set_side")) {
    hand.side(step.payload.at(0) == static_cast<std::uint8_t>(Side::Left) ? "left" : "right", wait);
  } else if (step.id == CMD.at("repeat")) {
    hand.repeat(wait);
  } else if (step.id == CMD.at("nop")) {
    hand.nop(wait);
  } else {
    hand.gesture(command_name(step.id), wait);
  }
}

// The exit code of a failed open or command, its reason printed unless the
// library's events have printed it.
int failed(const Error& e, bool reported, Output& out, SignalWatch& signals) {
  if (const auto failure = out.out_failure()) {
    out.error(output_failure_text(*failure));
    return exit_after_signal(SIGPIPE);
  }
  // A signal ends an open that waits, and the probe, with nothing sent.
  if (e.errc() == Errc::Stopped || e.errc() == Errc::CannotOpen) {
    if (const auto sig = signals.take()) return exit_after_signal(*sig);
  }
  if (!reported && e.errc() != Errc::Stopped) out.error(e.what());
  return static_cast<int>(e.errc());
}

}  // namespace

int run_one_shot(const CtlOptions& o, Output& out) {
  // The command line makes a one-shot's plan one frame; any other plan is
  // refused before a port is opened.
  const auto* step =
      o.plan.steps.size() == 1 ? std::get_if<SendStep>(&o.plan.steps.front()) : nullptr;
  if (step == nullptr) {
    out.error("a one-shot command is one frame");
    return code(Exit::Usage);
  }
  // Before the library's link thread starts, so that it inherits the blocked mask.
  SignalWatch signals;
  std::unique_ptr<Hand> hand;
  bool reported = false;
  bool stopping = false;
  Options options;
  options.cancel_fd = signals.fd();
  options.on_event = [&](const Event& e) {
    show(e, out);
    reported = reported || e.kind == Event::Kind::Error;
    // A reader gone stops the hand as a signal does; during the probe
    // nothing has been commanded, and the open ends as it is.
    if (out.out_failure() && hand && !stopping) {
      stopping = true;
      hand->stop();
    }
  };
  try {
    hand = std::make_unique<Hand>(o.port, std::move(options));
    if (const auto failure = out.out_failure()) {
      out.error(output_failure_text(*failure));
      return exit_after_signal(SIGPIPE);
    }
    send(*hand, *step, wait_for(o.run));
  } catch (const Error& e) {
    return failed(e, reported, out, signals);
  }
  return code(Exit::Done);
}

}  // namespace quenvaro::ctl
