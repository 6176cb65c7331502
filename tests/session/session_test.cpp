// The session hand_ctl runs on, against a pseudo-terminal playing the board:
// a board that sends faster than events are taken is held back, not lost.
// The worker stops reading while the queue is full, the stop still reaches
// the wire, and every response the board got in is taken, in order.
#include "session/session.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "support/eventually.h"
#include "support/pty_pair.h"
#include "support/response_flood.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::Bytes;
using quenvaro::LinkEvent;
using quenvaro::session::Session;
using quenvaro::testing::eventually;
using quenvaro::testing::ResponseFlood;

TEST(Session, AFloodTakenLateIsHeldBackWholeInOrderAndTheStopStillGoesOut) {
  quenvaro::testing::PtyPair board;
  Session session;
  session.open(board.slave_path());
  ResponseFlood flood(board.master_fd(), 20s);
  // Taking nothing: the queue fills, the worker stops reading, and the
  // flood's writer is held by the full terminal.
  ASSERT_TRUE(eventually(
      [&] {
        const std::size_t before = flood.written();
        std::this_thread::sleep_for(50ms);
        return flood.written() == before;
      },
      10s));
  EXPECT_TRUE(flood.running());

  // The writing is not held back: the stop goes out while nothing is read.
  session.send_stop();
  const Bytes stop{0xAA, 0xFF, 0x00, 0xFF};
  EXPECT_EQ(board.read(stop.size(), 5s), stop);
  const std::size_t written = flood.stop();

  std::size_t shown = 0;
  bool in_order = true;
  ASSERT_TRUE(eventually(
      [&] {
        while (const auto taken = session.take_event()) {
          if (taken->event.kind != LinkEvent::Kind::RX) continue;
          in_order = in_order && taken->event.bytes == ResponseFlood::response(shown);
          ++shown;
        }
        return shown >= written;
      },
      60s))
      << shown << " of " << written;
  EXPECT_EQ(shown, written);
  EXPECT_TRUE(in_order);
  EXPECT_FALSE(session.dropped()) << "nothing was lost";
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
