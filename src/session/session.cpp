/*
 * Numbers every command sent on the Connection and matches the link's events back to those
 * numbered records. The records live in a deque whose front has number first_kept_.
 * first_unwritten_ and first_unanswered_ are cursors into that deque that only move forward.
 * take_event() pulls one event and passes current ones to match(), which stamps writes, marks
 * discarded records and hands responses to match_response(). forget_before() trims records already
 * judged.
 */
#include "session/session.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

#include "session/event_text.h"

namespace quenvaro::session {

// True only for known commands that get a second, done answer after their OK: gestures, direct
// moves and repeat.
bool reports_done(std::uint8_t id) {
  const CommandInfo* info = command_info(id);
  if (info == nullptr) return false;
  return info->kind == CommandKind::Gesture || info->kind == CommandKind::Direct ||
         id == CMD.at("repeat");
}

bool refused(std::uint8_t status) { return status != STATUS_OK && status != STATUS_DONE; }

Session::EventFd::EventFd() : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

Session::EventFd::~EventFd() { ::close(fd); }

Session::Session() {
  // Bumps the eventfd counter on each event so a poller sees it readable; the lambda copies the
  // descriptor, not the Session.
  connection_.set_listener([fd = wake_.fd] {
    const std::uint64_t one = 1;
    // A full counter still wakes the reader; nothing else can fail here.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
  });
}

// No settle time: the caller proves the board answers with its own probe.
void Session::open(const std::string& port, const PortSettings& settings) {
  connection_.connect(port, std::chrono::milliseconds(0), settings);
}

// The record is pushed before the connection gets the frame, so the write's TX event finds it; the
// returned number is the new record's.
std::size_t Session::send(std::uint8_t id, Bytes payload) {
  Sent sent;
  sent.id = id;
  sent_.push_back(sent);
  connection_.send(id, std::move(payload));
  return sent_count() - 1;
}

std::size_t Session::send_stop() {
  Sent stop;
  stop.id = CMD.at("stop");
  sent_.push_back(stop);
  // Remembered so a Discarded event can mark the records queued ahead of this stop.
  last_stop_ = sent_count() - 1;
  connection_.send_stop();
  return *last_stop_;
}

void Session::forget_before(std::size_t number) {
  const Clock::time_point now = Clock::now();
  // Stops at the first record not yet judged (not discarded, unanswered and not written a full
  // timeout ago), and never passes an unwritten one, so numbers stay contiguous.
  while (first_kept_ < number && first_kept_ < first_unwritten_) {
    const Sent& s = sent_.front();
    const bool judged = s.discarded || s.status ||
                        (s.written && now >= *s.written + ResponseTracker::RESPONSE_TIMEOUT);
    if (!judged) return;
    sent_.pop_front();
    ++first_kept_;
  }
  // Keeps the answer cursor from pointing at a dropped record.
  first_unanswered_ = std::max(first_unanswered_, first_kept_);
}

// The number must lie between first_kept_ and sent_count() - 1.
Session::Sent& Session::record(std::size_t number) { return sent_[number - first_kept_]; }

std::optional<Session::Taken> Session::take_event() {
  Connection::Slice slice = connection_.take(1);
  dropped_ += slice.dropped;
  if (slice.events.empty()) {
    // Emptied before the queue is asked again, so a push after that asking
    // leaves the descriptor readable.
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake_.fd, &count, sizeof count);
    slice = connection_.take(1);
    dropped_ += slice.dropped;
    if (slice.events.empty()) return std::nullopt;
  }
  Connection::Taken& taken = slice.events.front();
  if (taken.ends) failure_ = taken.event.message;
  const bool judged = taken.current;
  Taken out{std::move(taken.event), std::nullopt};
  if (judged) out.matched = match(out.event);  // others are shown, never judged
  return out;
}

std::optional<std::string> Session::dropped() {
  if (dropped_ == 0) return std::nullopt;
  return dropped_responses_text(std::exchange(dropped_, 0));
}

std::optional<std::size_t> Session::match(const LinkEvent& event) {
  switch (event.kind) {
    case LinkEvent::Kind::TX:
      // Writes happen in send order, so each TX belongs to the oldest unwritten record that no
      // stop displaced.
      while (first_unwritten_ < sent_count() && record(first_unwritten_).discarded) {
        ++first_unwritten_;
      }
      if (first_unwritten_ == sent_count()) return std::nullopt;
      record(first_unwritten_).written = event.time;
      return first_unwritten_++;
    case LinkEvent::Kind::Discarded:
      // The stop replaced everything still queued ahead of it.
      for (std::size_t i = first_unwritten_; last_stop_ && i < *last_stop_; ++i) {
        record(i).discarded = true;
      }
      return std::nullopt;
    case LinkEvent::Kind::RX:
      if (!response_valid(event.bytes)) return std::nullopt;
      return match_response(event.bytes[1], event.bytes[2], event.time);
    case LinkEvent::Kind::Error:
    case LinkEvent::Kind::Lost:
      return std::nullopt;  // Connection ended it; take_event() kept the reason
  }
  return std::nullopt;
}

std::optional<std::size_t> Session::match_response(std::uint8_t id, std::uint8_t status,
                                                   Clock::time_point at) {
  if (status == STATUS_DONE) {
    // A move cancels the one before it, so a 完成 ends the newest move.
    for (std::size_t i = first_unwritten_; i-- > first_kept_;) {
      Sent& s = record(i);
      if (s.id == id && s.status == STATUS_OK && reports_done(id)) {
        if (s.done) return std::nullopt;
        s.done = at;
        return i;
      }
    }
    return std::nullopt;
  }
  // Skips records already answered or discarded so the scan below starts at the oldest one still
  // waiting.
  while (first_unanswered_ < first_unwritten_ &&
         (record(first_unanswered_).status || record(first_unanswered_).discarded)) {
    ++first_unanswered_;
  }
  for (std::size_t i = first_unanswered_; i < first_unwritten_; ++i) {
    Sent& s = record(i);
    // The first written, unanswered record with this id takes the status; older waiting records of
    // other ids stay unanswered.
    if (s.id == id && !s.status && s.written) {
      s.status = status;
      s.answered = at;
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace quenvaro::session
