// The session hand_ctl runs on, against a pseudo-terminal playing the board:
// a board that answers faster than events are taken loses responses to the
// full queue, and the session says how many, so none goes missing unsaid
// (which of them are kept, and in what order, is the event queue's test).
#include "session/session.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "session/event_text.h"
#include "support/eventually.h"
#include "support/pty_pair.h"
#include "support/response_flood.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::LinkEvent;
using quenvaro::session::Session;
using quenvaro::testing::eventually;
using quenvaro::testing::ResponseFlood;

// N from "响应过多，已丢弃 N 条", checked against the one text for N.
std::size_t dropped_count(const std::string& line) {
  const std::size_t digits = line.find_first_of("0123456789");
  const std::size_t n = std::stoul(line.substr(digits));
  EXPECT_EQ(line, quenvaro::session::dropped_responses_text(n));
  return n;
}

TEST(Session, ResponsesTheFullQueueDroppedAreCounted) {
  quenvaro::testing::PtyPair board;
  Session session;
  session.open(board.slave_path());
  ResponseFlood flood(board.master_fd(), 20s);
  // Taking nothing meanwhile: the queue fills and the worker drops the rest.
  // The terminal buffers some 64 KiB, so past 256 KiB written the worker has
  // read far more than the queue holds.
  ASSERT_TRUE(eventually([&] { return flood.written() >= std::size_t{64} * 1024; }, 10s, 1ms));
  const std::size_t written = flood.stop();

  std::size_t shown = 0;
  std::size_t dropped = 0;
  ASSERT_TRUE(eventually(
      [&] {
        while (const auto taken = session.take_event()) {
          if (taken->event.kind == LinkEvent::Kind::RX) ++shown;
        }
        if (const auto line = session.dropped()) dropped += dropped_count(*line);
        return shown + dropped >= written;
      },
      10s))
      << shown << " shown and " << dropped << " dropped of " << written;
  EXPECT_EQ(shown + dropped, written);
  EXPECT_GT(dropped, 0u);
  EXPECT_FALSE(session.dropped()) << "each drop counted once";
  EXPECT_FALSE(session.failure());
}

// A long session lets go of what it has judged, but a command still
// waiting for its answer stays, so the answer is not taken for a later
// command's: rock's OK must not make the second rock's 忙 an OK.
TEST(Session, LetsGoOfAnsweredCommandsButKeepsOneStillWaiting) {
  quenvaro::testing::PtyPair board;
  Session session;
  session.open(board.slave_path());
  const std::uint8_t rock = quenvaro::CMD.at("rock");
  const auto all_taken = [&session](std::size_t written) {
    return eventually(
        [&] {
          while (session.take_event()) {
          }
          return session.sent_count() == written && session.all_written();
        },
        5s);
  };
  session.send(rock);
  board.read(4);
  ASSERT_TRUE(all_taken(1));
  session.forget_before(1);  // asked about no more, but unanswered
  EXPECT_EQ(session.kept(), 1u);

  session.send(rock);
  board.read(4);
  ASSERT_TRUE(all_taken(2));
  board.write(quenvaro::response_frame(rock, quenvaro::STATUS_OK));
  board.write(quenvaro::response_frame(rock, quenvaro::STATUS_BUSY));
  ASSERT_TRUE(eventually(
      [&] {
        while (session.take_event()) {
        }
        return session.sent(1).status.has_value();
      },
      5s));
  EXPECT_EQ(session.sent(1).status, quenvaro::STATUS_BUSY);
  session.forget_before(2);
  EXPECT_EQ(session.kept(), 0u);
  EXPECT_THROW(static_cast<void>(session.sent(1)), std::out_of_range);
}

}  // namespace
