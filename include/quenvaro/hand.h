// The Quenvaro hand from a C++ program: the frames, the checks and the exit
// codes of hand_ctl, on the same link, in-process.
//
//   quenvaro::Hand hand{"/dev/ttyUSB0"};  // opens, and waits for the board's answer
//   hand.gesture("rock");                 // waits for its status, throws on a refusal
//   hand.stop();
//
// Opening: a port is named as `hand_ctl --port` takes it (a device path, a
// by-id name, a board published by hand_sim or a bridge, rfc2217://HOST:PORT,
// socket://HOST:PORT; empty: the one hand port present), opened exclusively
// (a port held elsewhere is refused, naming who holds it), and proven with
// nop, sent every 100 ms until answered, for up to 1 s. Options give the
// open's own events to a handler, and a descriptor that ends the open, the
// probe and the calls from outside (a signalfd, an eventfd).
//
// Waiting: every command waits as hand_ctl does: by default for its own
// status (within the 500 ms the board is given), Wait::done() also for its
// 完成, Wait::none() only until it is written. A command after one that was
// not waited for goes out once that one is written (nothing is replaced on
// the way). Every call blocks until what it waits for has happened or has
// failed; no call waits without a deadline.
//
// Failures: one exception type, Error, whose errc() is hand_ctl's exit code
// (the same table) and whose what() is the reason hand_ctl prints, the
// board's words (忙, 参数错误, ...) and the port's in it. Each call also has a
// form that takes a std::error_code& and throws nothing; last_error() then
// has the reason. A 完成 not in time, as in hand_ctl, writes the stop first:
// the hand would go on moving.
//
// Threads: one thread at a time uses a Hand. stop() is the exception: any
// thread may call it at any time while the Hand lives (a signal watcher
// does). Events are given on the thread making the call, inside it, never on
// the link's own thread.
//
// Closing: destroying or close()ing a Hand stops nothing by itself: the hand
// stays as it is. Destroying an open Hand while an exception unwinds the
// stack (std::uncaught_exceptions() higher than when it was made) writes the
// stop first.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#define QUENVARO_HAND_VERSION_MAJOR 1
#define QUENVARO_HAND_VERSION_MINOR 0
#define QUENVARO_HAND_VERSION_PATCH 0
#define QUENVARO_HAND_VERSION "1.0.0"

// Everything the library exports is marked; the rest of it is hidden.
#define QUENVARO_HAND_API __attribute__((visibility("default")))

namespace quenvaro {

// The library's version at run time ("1.0.0"); QUENVARO_HAND_VERSION is the
// header's.
QUENVARO_HAND_API const char* version() noexcept;

// hand_ctl's exit codes, one for each way a call fails.
enum class Errc {
  Usage = 2,       // a wrong command, angle, name or sequence: nothing was sent
  CannotOpen = 3,  // the port cannot be opened (or the Hand is not open)
  NoAnswer = 4,    // the board did not answer in time
  Refused = 5,     // the board refused the command (无效命令, 参数错误 or 忙)
  NotDone = 6,     // no 完成 before the timeout; the stop was written first
  LinkLost = 7,    // the link was lost: the Hand can do no more; close it
  Stopped = 128,   // stop() ended the call, the stop its next frame (hand_ctl: 128+N)
};

// "quenvaro-hand"; message() is the meaning from hand_ctl's table.
QUENVARO_HAND_API const std::error_category& hand_category() noexcept;
inline std::error_code make_error_code(Errc e) noexcept {
  return {static_cast<int>(e), hand_category()};
}

class QUENVARO_HAND_API Error : public std::runtime_error {
 public:
  Error(Errc errc, const std::string& reason);
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;
  ~Error() override;
  Errc errc() const noexcept { return errc_; }
  std::error_code code() const noexcept { return make_error_code(errc_); }

 private:
  Errc errc_;
};

// What a call waits for before it returns.
struct Wait {
  enum class Until {
    Written,   // the frame is on the wire
    Answered,  // its status response came
    Done,      // and its 完成, for a command that reports one (gestures, repeat, angles, moves)
  };
  Until until = Until::Answered;
  // How long a 完成 may take, from the write (Done only).
  std::chrono::milliseconds timeout{5000};

  static Wait none() { return {Until::Written, {}}; }
  static Wait ok() { return {Until::Answered, {}}; }
  static Wait done(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return {Until::Done, timeout};
  }
};

// What became of the last frame a call sent, as far as the call waited.
struct Result {
  std::uint8_t command = 0;  // its command id (0x01 rock, 0xF0 direct, ...)
  bool written = false;
  std::optional<std::uint8_t> status;           // its status response (0x00: OK), once it came
  bool done = false;                            // its 完成 came
  std::chrono::microseconds answered_after{0};  // from the write to the status
  std::chrono::microseconds done_after{0};      // from the write to the 完成
};

// One event of the connection: what hand_ctl prints, one line each.
struct Event {
  enum class Kind {
    Sent,      // a command frame was written; bytes: the frame
    Received,  // a response frame came; bytes: its 4 bytes
    Message,   // a line of the session: "已连接 /dev/ttyUSB0", "未收到响应: cmd=0x05", ...
    Error,     // the reason of a failure, as an Error's what()
    WriteFailed,  // a frame could not be written; reason: the port's failure
    Lost,         // the port hung up or failed; reason: the port's failure
    Discarded,    // a stop replaced `count` unsent commands ("已丢弃 2 条未发送的命令")
  };
  Kind kind = Kind::Message;
  std::chrono::steady_clock::time_point time{};
  std::vector<std::uint8_t> bytes;
  std::string reason;     // WriteFailed, Lost
  std::size_t count = 0;  // Discarded
  // The console's log line: "发送: AA 01 00 01", "响应: cmd=0x01 status=OK", ...
  std::string text;
  // Received, with a valid check byte: the command answered and its status.
  std::optional<std::uint8_t> command;
  std::optional<std::uint8_t> status;
};

enum class Profile {
  Smooth,  // eases in and out
  Linear,  // one speed
};

using Angles = std::array<int, 8>;  // degrees 0 to 180, servo 0 first

// How a Hand is opened, beyond its port.
struct Options {
  // As Hand::on_event(), from the start: the open's and the probe's events too.
  std::function<void(const Event&)> on_event;
  // A descriptor the Hand polls and never reads (-1: none). While it is
  // readable a network open that waits fails at once (CannotOpen), the
  // probe ends with nothing sent and a call writes the stop, each with
  // Errc::Stopped; the program reads it (a signalfd: which signal) before
  // its next call.
  int cancel_fd = -1;
};

class QUENVARO_HAND_API Hand {
 public:
  // Opens `port` and proves the board answers. Throws Error: CannotOpen,
  // NoAnswer, LinkLost. Blocks for the open (a network port: about 4 s at most) and
  // the probe (up to 1 s).
  explicit Hand(std::string_view port);
  // The same without throwing: on failure `ec` is set and the Hand is not
  // open (every call then fails with CannotOpen).
  Hand(std::string_view port, std::error_code& ec) noexcept;
  Hand(std::string_view port, Options options);
  Hand(std::string_view port, Options options, std::error_code& ec) noexcept;
  // See "Closing" above.
  ~Hand();
  Hand(Hand&&) noexcept;
  Hand& operator=(Hand&&) noexcept;
  Hand(const Hand&) = delete;
  Hand& operator=(const Hand&) = delete;

  bool is_open() const noexcept;
  // The port as opened (a published board's path, the URL, ...).
  const std::string& port() const noexcept;
  // Closes the port; stops nothing. Safe when not open.
  void close() noexcept;

  // A gesture by command name or button label: rock/石头, scissors, paper,
  // thumbs_up, taunt1, taunt2, open, close, ok, pinch, index.
  Result gesture(std::string_view name, Wait wait = {});
  // "right" or "left".
  Result side(std::string_view side, Wait wait = {});
  // Eight angles, whole, in one direct frame; they carry to the next
  // finger() and move() as in the console.
  Result angles(const Angles& angles, Wait wait = {});
  // One finger (index, middle, ring, thumb or its label) by bend (-70 to
  // 70) and swing (60 to 120), each kept from before when not given: the
  // console's mixing into its two servos, one direct frame.
  Result finger(std::string_view finger, std::optional<int> bend, std::optional<int> swing,
                Wait wait = {});
  // From the angles carried to `target` over `duration`: a direct frame
  // every 10 ms or so, each with the angles of its moment, the target's
  // exact frame last. The call returns after that frame (and what `wait`
  // asks of it). A move after a gesture starts from the angles carried.
  Result move(const Angles& target, std::chrono::milliseconds duration,
              Profile profile = Profile::Smooth, Wait wait = {});
  // Names eight angles for move(name, ...); sends nothing.
  void pose(std::string_view name, const Angles& angles);
  // Throws Error Usage for a name not posed.
  Result move(std::string_view pose, std::chrono::milliseconds duration,
              Profile profile = Profile::Smooth, Wait wait = {});
  // A sequence in hand_ctl's words (hand_ctl(1): sleep, wait, loop, pose,
  // move, include, ...), checked whole before anything is sent (Usage,
  // "FILE:LINE: ..."), then carried out in lockstep. The sequence starts
  // from the console's start angles as a file does; its last angles carry.
  Result run(std::string_view sequence, Wait wait = {});
  Result run_file(const std::string& path, Wait wait = {});
  Result repeat(Wait wait = {});
  Result nop(Wait wait = {});

  // The stop as the next frame. While another call runs (on another thread,
  // or from an event handler), everything it still had queued is thrown
  // away, it writes the stop and ends with Errc::Stopped; stop() only asks
  // and returns at once. Otherwise stop() writes the stop itself and waits
  // for its answer, on the calling thread. Throws Error only then.
  void stop();
  // The same, waiting as `wait` says when it writes the stop itself.
  void stop(Wait wait);

  // The forms that throw nothing: `ec` is cleared or set (last_error() has
  // the reason); the Result is empty on failure.
  Result gesture(std::string_view name, Wait wait, std::error_code& ec) noexcept;
  Result side(std::string_view side, Wait wait, std::error_code& ec) noexcept;
  Result angles(const Angles& angles, Wait wait, std::error_code& ec) noexcept;
  Result finger(std::string_view finger, std::optional<int> bend, std::optional<int> swing,
                Wait wait, std::error_code& ec) noexcept;
  Result move(const Angles& target, std::chrono::milliseconds duration, Profile profile, Wait wait,
              std::error_code& ec) noexcept;
  Result move(std::string_view pose, std::chrono::milliseconds duration, Profile profile, Wait wait,
              std::error_code& ec) noexcept;
  Result run(std::string_view sequence, Wait wait, std::error_code& ec) noexcept;
  Result run_file(const std::string& path, Wait wait, std::error_code& ec) noexcept;
  Result repeat(Wait wait, std::error_code& ec) noexcept;
  Result nop(Wait wait, std::error_code& ec) noexcept;
  void stop(std::error_code& ec) noexcept;
  void stop(Wait wait, std::error_code& ec) noexcept;
  // The reason of the last failure (empty before the first).
  const std::string& last_error() const noexcept;

  // Events by callback: `handler` is called for each event on the thread
  // making a call, during it, in order; it must not throw, and may call
  // stop() but no other member. Set it while no call runs; an empty one
  // goes back to keeping them.
  void on_event(std::function<void(const Event&)> handler);
  // Events by polling: without a handler the events are kept (the newest
  // MAX_KEPT_EVENTS), and this hands them over, after taking what came on
  // the link since the last call (a 完成 after a call that did not wait
  // for it). Never blocks.
  std::vector<Event> take_events();
  static constexpr std::size_t MAX_KEPT_EVENTS = 4096;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  int uncaught_ = 0;  // std::uncaught_exceptions() when made
};

}  // namespace quenvaro

template <>
struct std::is_error_code_enum<quenvaro::Errc> : std::true_type {};
