// The connection's rules against a pseudo-terminal playing the board, on a
// time the test sets: which events are judged, the failure that ends a
// connection, what a disconnect threw away, and the overdue line.
#include "session/connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "link/posix_serial_port.h"
#include "support/eventually.h"
#include "support/hex.h"
#include "support/manual_clock.h"
#include "support/pty_pair.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::CMD;
using quenvaro::LinkEvent;
using quenvaro::ResponseTracker;
using quenvaro::session::Connection;
using quenvaro::testing::hex;

class ConnectionTest : public ::testing::Test {
 protected:
  // Takes events until one meets `wanted`, keeping all it took; false if
  // none did within a generous deadline.
  bool take_until(const std::function<bool(const Connection::Taken&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (Connection::Taken& taken : connection_.take(16).events) {
        const bool met = wanted(taken);
        taken_.push_back(std::move(taken));
        if (met) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  bool take_tx(std::uint8_t id) {
    return take_until([id](const Connection::Taken& t) {
      return t.event.kind == LinkEvent::Kind::TX && t.event.bytes.at(1) == id;
    });
  }
  const Connection::Taken& last() const { return taken_.back(); }

  quenvaro::testing::ManualClock clock_;
  quenvaro::testing::PtyPair board_;
  Connection connection_{clock_};
  std::vector<Connection::Taken> taken_;  // oldest first
};

TEST_F(ConnectionTest, AnUnansweredCommandIsOverdueOnceAtItsDeadline) {
  connection_.connect(board_.slave_path());
  connection_.send(CMD.at("rock"));
  ASSERT_TRUE(take_tx(CMD.at("rock")));
  EXPECT_EQ(last().text, "发送: AA 01 00 01");
  EXPECT_TRUE(last().current);
  const auto written = last().event.time;
  EXPECT_EQ(connection_.next_deadline(), written + ResponseTracker::RESPONSE_TIMEOUT);

  clock_.set(written + ResponseTracker::RESPONSE_TIMEOUT - 1ms);
  EXPECT_EQ(connection_.overdue(), std::nullopt);
  EXPECT_FALSE(connection_.silent());
  clock_.set(written + ResponseTracker::RESPONSE_TIMEOUT);
  EXPECT_EQ(connection_.overdue(), "未收到响应: cmd=0x01");
  EXPECT_EQ(connection_.overdue(), std::nullopt);  // once
  EXPECT_TRUE(connection_.silent());
  EXPECT_EQ(connection_.next_deadline(), std::nullopt);

  // Only an answer to a command still waiting turns it back.
  connection_.send(CMD.at("paper"));
  ASSERT_TRUE(take_tx(CMD.at("paper")));
  board_.write(hex("BB 03 00 03"));
  ASSERT_TRUE(take_until([](const auto& t) { return t.event.kind == LinkEvent::Kind::RX; }));
  EXPECT_EQ(last().text, "响应: cmd=0x03 status=OK");
  EXPECT_FALSE(connection_.silent());
  EXPECT_EQ(connection_.next_deadline(), std::nullopt);
}

// The answer comes behind more responses than the queue holds, and is taken
// long after its command's deadline: the worker read it late because it was
// held back, so it is matched, and nothing is called overdue meanwhile.
TEST_F(ConnectionTest, AnAnswerReadLateBehindAFullQueueIsMatchedNotOverdue) {
  connection_.connect(board_.slave_path());
  connection_.send(CMD.at("rock"));
  ASSERT_TRUE(take_tx(CMD.at("rock")));
  const auto written = last().event.time;

  quenvaro::Bytes burst;
  for (std::size_t n = 0; n < 2 * quenvaro::EventQueue::RESPONSE_CAPACITY; ++n) {
    const quenvaro::Bytes other = quenvaro::response_frame(0x50, quenvaro::STATUS_OK);
    burst.insert(burst.end(), other.begin(), other.end());
  }
  const quenvaro::Bytes answer = hex("BB 01 00 01");
  burst.insert(burst.end(), answer.begin(), answer.end());
  // From a thread of its own: what the held-back worker leaves unread can
  // fill the terminal, and the write then waits for the taking below.
  std::jthread writer([this, &burst] { board_.write(burst); });
  ASSERT_TRUE(
      quenvaro::testing::eventually([&] { return connection_.worker().rx_queue.room() == 0; }, 5s));

  clock_.set(written + 4 * ResponseTracker::RESPONSE_TIMEOUT);
  bool overdue_before_answer = false;
  ASSERT_TRUE(take_until([&](const Connection::Taken& t) {
    if (t.event.kind == LinkEvent::Kind::RX && t.event.bytes == answer) return true;
    overdue_before_answer = overdue_before_answer || connection_.overdue().has_value();
    return false;
  }));
  EXPECT_FALSE(overdue_before_answer);
  EXPECT_EQ(connection_.overdue(), std::nullopt);
  EXPECT_FALSE(connection_.silent());
  EXPECT_EQ(connection_.next_deadline(), std::nullopt);
}

// A port that will not open starts nothing, in the operator's words; the
// next connect is as good as the first.
TEST_F(ConnectionTest, APortThatFailsToOpenLeavesTheConnectionIdle) {
  const quenvaro::PosixSerialPort other_program(board_.slave_path(), {});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/dev/ttyQUENVARO9",
       "/dev/ttyQUENVARO9: 设备不存在，可能已拔出 (No such file or directory)"},
      {board_.slave_path(), "(Device or resource busy)"},
  };
  for (const auto& [port, told] : cases) {
    SCOPED_TRACE(port);
    try {
      connection_.connect(port);
      ADD_FAILURE() << "opened";
    } catch (const quenvaro::SerialError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(port + ": ")) << e.what();
      EXPECT_TRUE(std::string(e.what()).ends_with(told)) << e.what();
    }
    EXPECT_FALSE(connection_.connected());
    EXPECT_FALSE(connection_.worker().is_open());
    EXPECT_EQ(connection_.worker().connection_id(), 0U) << "no worker thread was started";
  }
}

// The earlier port is let go before the open, so the same device opens again.
TEST_F(ConnectionTest, ConnectingAgainToTheSamePortLetsGoOfItFirst) {
  connection_.connect(board_.slave_path(), 0ms);
  connection_.send(CMD.at("rock"));
  ASSERT_TRUE(take_tx(CMD.at("rock")));
  ASSERT_NO_THROW(connection_.connect(board_.slave_path(), 0ms));
  EXPECT_TRUE(connection_.connected());
  connection_.send(CMD.at("paper"));
  ASSERT_TRUE(take_tx(CMD.at("paper")));
  EXPECT_TRUE(last().current);
  EXPECT_EQ(board_.read(8), hex("AA 01 00 01 AA 03 00 03"));
}

TEST_F(ConnectionTest, TheLinkLostEndsTheConnectionAndNothingAfterIsJudged) {
  connection_.connect(board_.slave_path());
  connection_.send(CMD.at("rock"));
  ASSERT_TRUE(take_tx(CMD.at("rock")));
  board_.close_master();
  ASSERT_TRUE(take_until([](const auto& t) { return t.event.kind == LinkEvent::Kind::Lost; }));
  EXPECT_TRUE(last().ends);
  EXPECT_TRUE(last().text->starts_with("连接中断: ")) << *last().text;
  EXPECT_FALSE(connection_.connected());
  // The rock's deadline passes with nobody there to answer: no verdict.
  clock_.set_ahead(ResponseTracker::RESPONSE_TIMEOUT);
  EXPECT_EQ(connection_.overdue(), std::nullopt);
  EXPECT_FALSE(connection_.silent());
  EXPECT_EQ(connection_.next_deadline(), std::nullopt);
  EXPECT_EQ(connection_.disconnect(), 0U);
}

TEST_F(ConnectionTest, AnEarlierConnectionsEventsAreShownButNeverJudged) {
  connection_.connect(board_.slave_path());
  for (int k = 0; k < 50; ++k) connection_.send(CMD.at("rock"));
  ASSERT_TRUE(board_.read(4) == hex("AA 01 00 01"));
  // The worker writes one per 10 ms: most are still queued.
  EXPECT_GT(connection_.disconnect(), 0U);

  quenvaro::testing::PtyPair next;
  connection_.connect(next.slave_path());
  connection_.send(CMD.at("paper"));
  ASSERT_TRUE(take_tx(CMD.at("paper")));
  EXPECT_TRUE(last().current);
  const auto first_port = [](const Connection::Taken& t) {
    return t.event.kind == LinkEvent::Kind::TX && t.event.bytes.at(1) == CMD.at("rock");
  };
  const auto rocks = std::count_if(taken_.begin(), taken_.end(), first_port);
  EXPECT_GT(rocks, 0);
  EXPECT_TRUE(std::none_of(taken_.begin(), taken_.end(), [&](const Connection::Taken& t) {
    return first_port(t) && (t.current || !t.text);
  }));
  // The rocks are waited for on no port: only the paper falls due.
  clock_.set(last().event.time + ResponseTracker::RESPONSE_TIMEOUT);
  EXPECT_EQ(connection_.overdue(), "未收到响应: cmd=0x03");
}

}  // namespace
