// One connection as a program without an event loop of its own sees it: the
// Connection the console also holds (worker, response tracker and their
// rules), a descriptor to poll for its events, and what became of each
// command sent (written, answered, done, or thrown away by a stop).
//
// Threads: one thread makes every call. The worker's thread only signals
// wake_fd(), which a caller polls beside its own descriptors.
// Failures: open() throws SerialError; a lost link shows as failure().
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "session/connection.h"

namespace quenvaro::session {

// Whether the board reports the end of this command's move with a 完成: a
// gesture, repeat and direct do; nop, set_side and stop move nothing.
bool reports_done(std::uint8_t id);

// Whether a status is the board's refusal (无效命令, 参数错误, 忙, or a code
// it has no name for); OK and 完成 are not.
bool refused(std::uint8_t status);

class Session {
 public:
  using Clock = std::chrono::steady_clock;

  // One command handed to send(), in the order sent.
  struct Sent {
    std::uint8_t id = 0;
    std::optional<Clock::time_point> written;
    std::optional<std::uint8_t> status;  // its response (not 完成)
    std::optional<Clock::time_point> answered;
    std::optional<Clock::time_point> done;  // when a 完成 followed its OK
    bool discarded = false;                 // a stop replaced it before it was written
  };

  // What take_event() took.
  struct Taken {
    LinkEvent event;
    std::optional<std::size_t> matched;  // the command it answered, wrote or completed
  };

  // The worker stops and the port closes with the session.
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens `port` and hands it to the worker (Connection::connect with no
  // settle time: the caller proves the board answers with its own probe).
  // Blocks for the open; settings.cancel_fd turning readable ends a network
  // port's waits (hand_ctl passes its signal descriptor). Throws SerialError
  // in the operator's words.
  void open(const std::string& port, const PortSettings& settings = {});
  const std::string& port() const { return connection_.port(); }

  // Queues the command; returns its number for sent().
  std::size_t send(std::uint8_t id, Bytes payload = {});
  // The stop as the next frame; everything still queued is thrown away.
  std::size_t send_stop();

  // Throws std::out_of_range for a number forgotten (forget_before).
  const Sent& sent(std::size_t number) const { return sent_.at(number - first_kept_); }
  std::size_t sent_count() const { return first_kept_ + sent_.size(); }
  // Every command sent has been written (or thrown away).
  bool all_written() const { return first_unwritten_ == sent_count(); }
  // The caller asks no more about the commands before `number`: those are
  // let go as soon as the session needs them no more itself, each once it is
  // answered, thrown away or overdue (ResponseTracker::RESPONSE_TIMEOUT
  // unanswered: a late answer then answers nothing here either). A 完成
  // for one let go matches nothing. So a long session keeps a few records,
  // not one per command.
  void forget_before(std::size_t number);
  // The records held, for tests.
  std::size_t kept() const { return sent_.size(); }

  // Readable while events wait for take_event().
  int wake_fd() const { return wake_.fd; }
  // The next event of the connection, already matched and fed to the
  // tracker; nothing when none waits. Never blocks.
  std::optional<Taken> take_event();
  // The line for the commands found unanswered since the last call
  // (Connection::overdue).
  std::optional<std::string> overdue() { return connection_.overdue(); }
  // "响应过多，已丢弃 N 条" for what the port reported lost on the way in
  // (a UART overrun) since the last call; a command whose answer was among
  // it goes unanswered.
  std::optional<std::string> dropped();
  std::optional<Clock::time_point> next_deadline() const { return connection_.next_deadline(); }
  // Input read or unread still waits to be taken (Connection::behind): an
  // answer may be among it, so nothing is judged unanswered meanwhile.
  bool behind() const { return connection_.behind(); }
  // The text of the LOST or ERROR that ended the link, once one came.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  Sent& record(std::size_t number);  // a number kept
  std::optional<std::size_t> match(const LinkEvent& event);
  std::optional<std::size_t> match_response(std::uint8_t id, std::uint8_t status,
                                            Clock::time_point at);

  // Closed after the worker has ended, since its listener writes it.
  struct EventFd {
    EventFd();  // throws std::system_error
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    int fd;
  };
  EventFd wake_;
  Connection connection_;
  std::deque<Sent> sent_;
  std::size_t first_kept_ = 0;        // the number of sent_.front()
  std::size_t first_unwritten_ = 0;   // those before it are written or discarded
  std::size_t first_unanswered_ = 0;  // those before it have their status
  std::optional<std::size_t> last_stop_;
  std::optional<std::string> failure_;
  std::size_t dropped_ = 0;  // since the last dropped()
};

}  // namespace quenvaro::session
