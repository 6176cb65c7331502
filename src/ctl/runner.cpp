#include "ctl/runner.h"

#include <poll.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "ctl/exit_codes.h"
#include "ctl/move_frames.h"
#include "session/event_text.h"

namespace quenvaro::ctl {

using session::Session;

namespace {

// Ends the run with its exit code, from anywhere inside it.
struct RunEnds {
  int code;
};

// A sleep's end to the microsecond: poll's whole milliseconds, rounded up,
// would make every step of a run up to a millisecond late.
timespec time_left(std::chrono::steady_clock::time_point until) {
  const auto left = std::max(std::chrono::steady_clock::duration::zero(),
                             until - std::chrono::steady_clock::now());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
}

std::string command_text(std::uint8_t id) {
  std::array<char, 8> hex{};
  std::snprintf(hex.data(), hex.size(), "0x%02X", id);
  return std::string("cmd=") + hex.data() + " (" + command_name(id) + ")";
}

}  // namespace

int Runner::run(const Plan& plan) {
  const int probed = probe_board();
  return probed != code(Exit::Done) ? probed : carry_out(plan, settings_);
}

int Runner::probe_board() {
  try {
    probe();
    return code(Exit::Done);
  } catch (const RunEnds& end) {
    return end.code;
  }
}

int Runner::carry_out(const Plan& plan, RunSettings settings) {
  settings_ = settings;
  plan_ = &plan;
  first_judged_ = judged_ = session_.sent_count();
  release();
  try {
    for (const Step& s : plan.steps) step(s);
    finish();
    plan_ = nullptr;
    return code(Exit::Done);
  } catch (const RunEnds& end) {
    plan_ = nullptr;
    return end.code;
  }
}

std::optional<int> Runner::idle_until_readable(int fd) {
  first_judged_ = judged_ = session_.sent_count();
  release();
  try {
    for (;;) {
      take_events();
      if (const auto overdue = session_.overdue()) out_.message(*overdue);
      check_output();
      if (sleep_on(std::nullopt, fd)) return std::nullopt;
    }
  } catch (const RunEnds& end) {
    return end.code;
  }
}

void Runner::probe() {
  check_output();
  const Time start = Clock::now();
  const std::size_t first = session_.sent_count();
  const std::uint8_t nop = CMD.at("nop");
  for (Time next = start; next < start + PROBE_LIMIT; next += PROBE_INTERVAL) {
    session_.send(nop);
    const auto answer = [this, first] {
      for (std::size_t i = first; i < session_.sent_count(); ++i) {
        if (session_.sent(i).status) return true;
      }
      return false;
    };
    if (wait_until(answer, next + PROBE_INTERVAL)) {
      first_judged_ = judged_ = session_.sent_count();
      base_ = Clock::now();
      release();
      return;
    }
  }
  const std::string within = " within " + std::to_string(PROBE_LIMIT.count()) + " ms: ";
  if (damaged_ > 0) {
    out_.error(session_.port() + ": no valid answer to nop" + within + std::to_string(damaged_) +
               " damaged responses came (响应校验错误): is the board set to 115200 baud, "
               "and is the wiring sound?");
  } else {
    out_.error(session_.port() + ": no answer to nop" + within +
               "is this the hand's port, and has it power?");
  }
  throw RunEnds{code(Exit::NoAnswer)};
}

void Runner::step(const Step& s) {
  if (const auto* command = std::get_if<SendStep>(&s)) {
    ready_for_next();
    send(command->id, command->payload, command->source);
  } else if (const auto* timed = std::get_if<MoveStep>(&s)) {
    move(*timed);
  } else if (const auto* pause = std::get_if<SleepStep>(&s)) {
    sleep(*pause);
  } else {
    wait(std::get<WaitStep>(s));
  }
  release();
}

void Runner::send(std::uint8_t id, Bytes payload, SourceLine source) {
  last_ = session_.send(id, std::move(payload));
  origins_[*last_] = Origin{source, moving_};
  const CommandInfo* info = command_info(id);
  if ((info != nullptr && info->kind == CommandKind::Gesture) || id == CMD.at("repeat"))
    moving_ = id;
}

void Runner::ready_for_next() {
  // One command in the worker's queue at a time: a direct frame queued
  // behind an unwritten one would replace it, and every step of a script
  // is to reach the hand. The worker's pause keeps frames 10 ms apart.
  if (settings_.want == Want::Written) {
    wait_until([this] { return session_.all_written(); }, std::nullopt);
  } else {
    wait_until([this] { return judged_ == session_.sent_count(); }, std::nullopt);
  }
}

void Runner::move(const MoveStep& timed) {
  ready_for_next();
  const auto not_before = [this] {
    const Time now = Clock::now();
    const auto written = last_written();
    return written ? std::max(now, *written + SerialWorker::FRAME_PAUSE) : now;
  };
  // The move begins where the angles it carries from were reached, not a
  // link pace later: a drag of many keyframes would end late by a pace each.
  MoveFrames frames(timed, last_written() ? carried_since() : std::max(base_, Clock::now()));
  while (const auto frame = frames.next(not_before())) {
    wait_until([] { return false; }, frame->at);
    send(CMD.at("direct"), session::direct_payload(frame->angles), timed.source);
    ready_for_next();
  }
  base_ = std::max(base_, frames.end());
  move_end_ = last_;
}

Runner::Time Runner::carried_since() const {
  const auto written = last_written();
  if (!written) return base_;
  // A move's last frame was due at its end, where base_ is: how late it was
  // written is the link's lateness, not carried into the steps after it, so
  // that a drag of many keyframes keeps the recording's times as one move
  // keeps its own.
  if (last_ == move_end_) return base_;
  return std::max(base_, *written);
}

void Runner::sleep(const SleepStep& pause) {
  wait_until([this] { return session_.all_written(); }, std::nullopt);
  const auto written = last_written();
  base_ = carried_since() + pause.pause;
  // Within the worker's pause after that frame the next one can be handed
  // over now: the worker's own timer holds it until its time, one wake-up
  // instead of two.
  if (written && base_ <= *written + SerialWorker::FRAME_PAUSE) return;
  wait_until([] { return false; }, base_);
}

std::optional<Runner::Time> Runner::last_written() const {
  if (!last_) return std::nullopt;
  return session_.sent(*last_).written;
}

void Runner::release() {
  if (probing()) return;
  std::size_t keep = session_.sent_count();
  if (last_) keep = std::min(keep, *last_);
  if (settings_.want != Want::Written) keep = std::min(keep, judged_);
  session_.forget_before(keep);
  origins_.erase(origins_.begin(), origins_.lower_bound(keep));
}

void Runner::wait(const WaitStep& w) {
  const Time start = Clock::now();
  if (last_) {
    const std::size_t n = *last_;
    // The line's own time is the limit; without one, the 500 ms rule or the
    // run's --timeout, both from the write.
    const std::optional<std::chrono::milliseconds> done_timeout =
        w.timeout ? std::nullopt : std::optional(settings_.done_timeout);
    const auto met = [this, n, &w, done_timeout] {
      const Verdict v = judge(session_.sent(n), w.want, Clock::now(), done_timeout);
      if (v != Verdict::Pending && v != Verdict::Met && !session_.behind()) fail(n, v);
      return v == Verdict::Met;
    };
    std::optional<Time> limit;
    if (w.timeout) {
      limit = start + *w.timeout;
    } else if (w.want == Want::Done) {
      // Only a written frame has a deadline for its 完成 to wake on.
      const Session::Sent& sent = session_.sent(n);
      wait_until([&sent] { return sent.written || sent.discarded; }, std::nullopt);
      if (sent.written) limit = *sent.written + settings_.done_timeout;
    }
    if (!wait_until(met, limit))
      fail(n, w.want == Want::Done ? Verdict::NotDone : Verdict::NoAnswer);
  }
  base_ = std::max(base_, Clock::now());
}

void Runner::finish() {
  if (settings_.want == Want::Written) {
    wait_until([this] { return session_.all_written(); }, std::nullopt);
    return;
  }
  wait_until([this] { return judged_ == session_.sent_count(); }, std::nullopt);
  if (settings_.want == Want::Done && last_) wait(WaitStep{Want::Done, std::nullopt});
}

bool Runner::wait_until(const std::function<bool()>& ready, std::optional<Time> deadline) {
  for (;;) {
    take_events();
    const Time now = Clock::now();
    // An answer read late is still on its way: judge nothing until it is in.
    const bool behind = session_.behind();
    if (const auto overdue = session_.overdue()) out_.message(*overdue);
    if (settings_.want != Want::Written && !behind) judge_all(now);
    check_output();
    if (ready()) return true;
    if (behind) {
      sleep_on(std::nullopt);  // the worker's next event wakes it
      continue;
    }
    if (deadline && Clock::now() >= *deadline) return false;
    sleep_on(deadline);
  }
}

void Runner::take_events() {
  while (const auto taken = session_.take_event()) {
    out_.event(taken->event);
    check_output();
    if (taken->event.kind == LinkEvent::Kind::RX && !response_valid(taken->event.bytes)) ++damaged_;
    if (session_.failure()) {
      out_.error(session::lost_text(*session_.failure()));
      throw RunEnds{code(Exit::LinkLost)};
    }
    // A refusal ends a run that waits for answers at once, whatever comes next.
    const auto n = taken->matched;
    if (settings_.want != Want::Written && n && *n >= first_judged_ && session_.sent(*n).status &&
        session::refused(*session_.sent(*n).status) && taken->event.kind == LinkEvent::Kind::RX) {
      fail(*n, Verdict::Refused);
    }
  }
  if (const auto dropped = session_.dropped()) out_.message(*dropped);
}

void Runner::judge_all(Time now) {
  if (first_judged_ == NOT_YET) return;
  while (judged_ < session_.sent_count()) {
    const Verdict v = judge(session_.sent(judged_), Want::Answered, now);
    if (v == Verdict::Pending) return;
    if (v != Verdict::Met) fail(judged_, v);
    ++judged_;
  }
}

void Runner::fail(std::size_t command, Verdict verdict) {
  const session::Session::Sent& sent = session_.sent(command);
  const auto origin = origins_.find(command);
  std::string line = origin != origins_.end() && plan_ ? where(*plan_, origin->second.source) : "";
  if (!line.empty()) line += ": ";
  const std::string what = line + session_.port() + ": " + command_text(sent.id);
  switch (verdict) {
    case Verdict::Refused: {
      std::string text = what + " refused by the board: " + status_name(*sent.status);
      if (*sent.status == STATUS_BUSY) {
        text += ": the board is still moving";
        if (origin != origins_.end() && origin->second.moving) {
          text += std::string(" (") + command_name(*origin->second.moving) + ")";
        }
        text += "; --wait done waits for it";
      }
      out_.error(text);
      throw RunEnds{code(Exit::Refused)};
    }
    case Verdict::NotDone:
      // The hand would go on moving past the deadline.
      stop_hand();
      out_.error(what + ": no 完成 in time; stopped");
      throw RunEnds{code(Exit::NotDone)};
    default:
      out_.error(line + session_.port() + ": " + session::overdue_text({sent.id}));
      throw RunEnds{code(Exit::NoAnswer)};
  }
}

bool Runner::sleep_on(std::optional<Time> deadline, int fd) {
  std::optional<Time> until = deadline;
  if (const auto tracker = session_.next_deadline(); tracker && (!until || *tracker < *until)) {
    until = tracker;
  }
  std::optional<timespec> timeout;
  if (until) timeout = time_left(*until);
  std::array<pollfd, 3> fds{
      {{session_.wake_fd(), POLLIN, 0}, {signals_.fd(), POLLIN, 0}, {fd, POLLIN, 0}}};
  ::ppoll(fds.data(), fds.size(), timeout ? &*timeout : nullptr, nullptr);
  if ((fds[1].revents & POLLIN) != 0) {
    if (const auto sig = signals_.take()) stop_for(*sig);
  }
  return (fds[2].revents & (POLLIN | POLLHUP)) != 0;
}

void Runner::stop_for(int signal) {
  // Before the probe's answer nothing has been commanded: nothing to stop.
  if (!probing()) stop_hand();
  throw RunEnds{exit_after_signal(signal)};
}

void Runner::check_output() {
  if (signals_.pending()) {
    if (const auto sig = signals_.take()) stop_for(*sig);
  }
  const auto failure = out_.out_failure();
  if (!failure) return;
  if (!probing()) stop_hand();
  out_.error(output_failure_text(*failure));
  throw RunEnds{exit_after_signal(SIGPIPE)};
}

void Runner::stop_hand() {
  const std::size_t stop = session_.send_stop();
  const Time limit = Clock::now() + STOP_LIMIT;
  while (!session_.sent(stop).written && !session_.failure() && Clock::now() < limit) {
    while (const auto taken = session_.take_event()) out_.event(taken->event);
    if (session_.sent(stop).written) break;
    const timespec left = time_left(limit);
    std::array<pollfd, 2> fds{{{session_.wake_fd(), POLLIN, 0}, {signals_.fd(), POLLIN, 0}}};
    ::ppoll(fds.data(), fds.size(), &left, nullptr);
    // A second signal: the operator wants out now.
    if ((fds[1].revents & POLLIN) != 0) {
      const auto again = signals_.take();
      if (again && signals_.second_ends_process()) std::_Exit(exit_after_signal(*again));
    }
  }
  if (!session_.sent(stop).written)
    out_.error(session_.port() + ": the stop was not written in time");
}

}  // namespace quenvaro::ctl
