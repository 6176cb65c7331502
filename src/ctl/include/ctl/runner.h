// Carries out a plan on an open session: first makes sure a board is there
// (a nop, sent again every PROBE_INTERVAL until answered, for at most
// PROBE_LIMIT), then each step in order, printing every event, and judges
// the commands by the verdict rules. A run that waits for answers goes in
// lockstep: each frame waits for the answer to the one before, so nothing
// goes out past a command that is unanswered or refused. A timed move is
// sent frame by frame as move_frames.h says, at the real clock.
//
// Ends: a signal makes a stop the next frame and ends with 128+N; so does
// a write to stdout that fails (its reader gone), with 141 (128+SIGPIPE).
// During the probe nothing has been commanded, and a signal ends the run at
// once with nothing more sent. A 完成 not in time sends the stop too (the
// hand would go on moving) before exit 6. A second signal while the stop
// waits to be written ends the process at once (std::_Exit): the kernel
// closes the port, and with it goes its flock.
//
// Errors about a command from a sequence file begin with its FILE:LINE.
//
// Blocking: run() returns when the plan is done as asked or the run must
// end. Threads: the main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>

#include "ctl/interrupts.h"
#include "ctl/output.h"
#include "ctl/plan.h"
#include "ctl/verdict.h"
#include "session/session.h"

namespace quenvaro::ctl {

inline constexpr std::chrono::milliseconds PROBE_INTERVAL{100};
inline constexpr std::chrono::milliseconds PROBE_LIMIT{1000};
// How long the stop after a signal may take to be written.
inline constexpr std::chrono::milliseconds STOP_LIMIT{200};

struct RunSettings {
  // What the end of the run waits for: every frame written, every command
  // answered, or also the last command's 完成. Before the end, a run that
  // waits for answers ends at the first refusal or unanswered command.
  Want want = Want::Answered;
  std::chrono::milliseconds done_timeout{5000};
  // --speed: the caller plays each plan at_speed (speed.h) before it is
  // carried out or planned.
  double speed = 1.0;
};

class Runner {
 public:
  Runner(session::Session& session, Output& out, Interrupts& signals, RunSettings settings)
      : session_(session), out_(out), signals_(signals), settings_(settings) {}

  // The exit code (see exit_codes.h).
  int run(const Plan& plan);

  // run() in parts, for a session that takes its commands one at a time.
  // The probe alone: 0, or the exit code when no board answered.
  int probe_board();
  // One command's plan after the probe, its end waiting as `settings` asks;
  // its exit code. Commands sent before it are no longer judged.
  int carry_out(const Plan& plan, RunSettings settings);
  // Prints the events that come until `fd` is readable (or at its end), and
  // nothing: or the exit code when the session must end first (the link
  // lost, a signal and its stop). Nothing sent before is judged any more.
  std::optional<int> idle_until_readable(int fd);

 private:
  using Clock = session::Session::Clock;
  using Time = Clock::time_point;

  // What a command's errors name beside it.
  struct Origin {
    SourceLine source;
    std::optional<std::uint8_t> moving;  // the gesture sent before it, for 忙
  };

  void probe();
  void step(const Step& step);
  void send(std::uint8_t id, Bytes payload, SourceLine source);
  // Until the last frame is written, and in lockstep also answered.
  void ready_for_next();
  void move(const MoveStep& timed);
  void sleep(const SleepStep& pause);
  void wait(const WaitStep& wait);
  void finish();
  // Lets the session forget what is judged and needed no more.
  void release();
  // When the last frame of the plan was written, if it was.
  std::optional<Time> last_written() const;
  // Where the next sleep or move counts from: the last frame's write, or
  // the end of the move it ended.
  Time carried_since() const;
  // Takes and judges events until ready() or the deadline; false when the
  // deadline came first. Throws RunEnds when the run must end.
  bool wait_until(const std::function<bool()>& ready, std::optional<Time> deadline);
  void take_events();
  void judge_all(Time now);
  [[noreturn]] void fail(std::size_t command, Verdict verdict);
  [[noreturn]] void stop_for(int signal);
  // Ends the run as a signal does once one is known pending, or once a
  // write to stdout has failed.
  void check_output();
  // The stop as the next frame, waited for up to STOP_LIMIT.
  void stop_hand();
  bool probing() const { return first_judged_ == NOT_YET; }
  // Blocks until an event, the deadline or a signal (handled), or `fd`
  // is readable (-1: none); whether `fd` is.
  bool sleep_on(std::optional<Time> deadline, int fd = -1);

  session::Session& session_;
  Output& out_;
  Interrupts& signals_;
  RunSettings settings_;
  // The probe's nops are not judged; nothing is before the probe ends.
  static constexpr std::size_t NOT_YET = static_cast<std::size_t>(-1);
  std::size_t first_judged_ = NOT_YET;
  std::size_t judged_ = 0;                 // those before it have met what the run wants
  std::optional<std::size_t> last_;        // the last command of the plan sent
  std::optional<std::size_t> move_end_;    // the last frame of the last move
  Time base_{};                            // where a sleep counts from
  const Plan* plan_ = nullptr;             // the plan carried out, for FILE:LINE
  std::map<std::size_t, Origin> origins_;  // of the commands the session keeps
  std::optional<std::uint8_t> moving_;     // the last gesture sent
  std::size_t damaged_ = 0;                // responses that failed their check
};

}  // namespace quenvaro::ctl
