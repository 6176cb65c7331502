/*
 * Exercises SerialWorker against a pseudo-terminal pair, with the test playing the board on the
 * master side. Commands enter through send and queue on tx_queue. The worker writes each one to
 * the port and then posts a TX event. Bytes the board writes come back as RX events on rx_queue,
 * and every event carries the worker's connection id. The tests cover response framing, the order
 * of many sends, commands that survive a reconnect, open failures, a vanished board, and how fast
 * disconnect and destruction end the worker.
 */
#include "link/serial_worker.h"

#include <gtest/gtest.h>

#include "link/posix_serial_port.h"
#include "support/pty_pair.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Kind = LinkEvent::Kind;
using testing::PtyPair;

class SerialWorkerTest : public ::testing::Test {
 protected:
  // The next event of the worker, or nothing within `timeout`.
  std::optional<LinkEvent> next_event(std::chrono::milliseconds timeout = 2s) {
    // Polls rx_queue with try_pop every 2 ms and returns the first event of any kind, or nullopt
    // once the deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto event = worker.rx_queue.try_pop()) return event;
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }

  // Unlike next_event, this keeps polling until the whole window has passed. It drops non-RX
  // events, so a duplicated or extra response still shows up in the result.
  std::vector<Bytes> responses_within(std::chrono::milliseconds window) {
    std::vector<Bytes> got;
    const auto deadline = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto event = worker.rx_queue.try_pop()) {
        if (event->kind == Kind::RX) got.push_back(event->bytes);
      } else {
        std::this_thread::sleep_for(2ms);
      }
    }
    return got;
  }

  // pty is declared before worker, so the worker is destroyed first, while the pty still exists.
  PtyPair pty;
  SerialWorker worker;
};

TEST_F(SerialWorkerTest, WritesTheFrameAndPostsTxAfterTheWrite) {
  worker.connect(pty.slave_path());
  EXPECT_TRUE(worker.is_open());
  worker.send(CMD.at("rock"));
  // pty.read(4) waits for the four bytes on the master side, so the frame has been written before
  // the TX event is checked.
  EXPECT_EQ(pty.read(4), (Bytes{0xAA, 0x01, 0x00, 0x01}));
  const auto event = next_event();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Kind::TX);
  EXPECT_EQ(event->bytes, (Bytes{0xAA, 0x01, 0x00, 0x01}));
  EXPECT_EQ(event->connection, worker.connection_id());
}

// What the board writes, piece by piece with a pause before each piece, and
// the responses the worker must deliver.
struct BoardTraffic {
  const char* name;
  // Each piece waits for its pause and is then written in one call, so a frame can be split across
  // writes with a gap between them.
  std::vector<std::pair<std::chrono::milliseconds, Bytes>> pieces;
  std::vector<Bytes> expected;
  // Makes gtest print the case's name rather than its bytes.
  friend void PrintTo(const BoardTraffic& c, std::ostream* os) { *os << c.name; }
};

class ResponseExtraction : public SerialWorkerTest,
                           public ::testing::WithParamInterface<BoardTraffic> {};

TEST_P(ResponseExtraction, DeliversExactlyTheCompleteResponses) {
  worker.connect(pty.slave_path());
  for (const auto& [pause, bytes] : GetParam().pieces) {
    std::this_thread::sleep_for(pause);
    pty.write(bytes);
  }
  // Compares the whole list of RX payloads seen in 600 ms, so a response that is lost, split or
  // duplicated fails the case.
  EXPECT_EQ(responses_within(600ms), GetParam().expected);
}

// noise_ahead shows that bytes before 0xBB are skipped. in_pieces shows that a frame split by 50
// ms is joined back together. bad_checksum_still_delivered shows that the frame is delivered
// whatever its last byte is.
INSTANTIATE_TEST_SUITE_P(
    SerialWorker, ResponseExtraction,
    ::testing::Values(BoardTraffic{"noise_ahead",
                                   {{0ms, {0x00, 0x7F, 0xBB, 0x02, 0x00, 0x02}}},
                                   {{0xBB, 0x02, 0x00, 0x02}}},
                      BoardTraffic{"in_pieces",
                                   {{0ms, {0xBB}}, {50ms, {0x02, 0x00, 0x02}}},
                                   {{0xBB, 0x02, 0x00, 0x02}}},
                      // The header and both bytes are dropped; 0xBB that comes later starts afresh.
                      BoardTraffic{"incomplete_then_whole",
                                   {{0ms, {0xBB, 0x01, 0x00}}, {250ms, {0xBB, 0x07, 0x10, 0x17}}},
                                   {{0xBB, 0x07, 0x10, 0x17}}},
                      BoardTraffic{"back_to_back",
                                   {{0ms, {0xBB, 0x01, 0x00, 0x01, 0xBB, 0x01, 0x10, 0x11}}},
                                   {{0xBB, 0x01, 0x00, 0x01}, {0xBB, 0x01, 0x10, 0x11}}},
                      BoardTraffic{"bad_checksum_still_delivered",
                                   {{0ms, {0xBB, 0x01, 0x00, 0x02}}},
                                   {{0xBB, 0x01, 0x00, 0x02}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SerialWorkerTest, SendWithoutAPortQueuesNothing) {
  worker.send(CMD.at("rock"));
  // With no open port, send enqueues nothing, both before the first connect and after a
  // disconnect.
  EXPECT_EQ(worker.tx_queue.size(), 0u);
  worker.connect(pty.slave_path());
  worker.disconnect();
  worker.send(CMD.at("rock"));
  EXPECT_EQ(worker.tx_queue.size(), 0u);
  EXPECT_FALSE(worker.is_open());
}

// Gives each n a different frame. The first payload byte is n % 181 and the last is n / 181, so n
// = 200 gives 19 and 1, and none of the 300 frames match.
Bytes direct_frame(int n) {
  return build_frame(CMD.at("direct"), Bytes{static_cast<std::uint8_t>(n % 181), 1, 2, 3, 4, 5, 6,
                                             static_cast<std::uint8_t>(n / 181)});
}

TEST_F(SerialWorkerTest, ManyCommandsGoOutInOrderNoneLost) {
  worker.connect(pty.slave_path());
  Bytes expected;
  for (int n = 0; n < 300; ++n) {
    const Bytes frame = direct_frame(n);
    expected.insert(expected.end(), frame.begin(), frame.end());
    // Passes the bytes between the frame's first three and its last as the payload, so send must
    // rebuild exactly this frame.
    worker.send(CMD.at("direct"), Bytes(frame.begin() + 3, frame.end() - 1));
  }
  // All 300 frames must arrive byte for byte in the order they were sent.
  EXPECT_EQ(pty.read(expected.size(), 20s), expected);
  for (int n = 0; n < 300; ++n) {
    const auto event = next_event();
    ASSERT_TRUE(event);
    // TX events follow the same order, one per frame.
    EXPECT_EQ(event->bytes, direct_frame(n)) << "TX event " << n;
  }
}

TEST_F(SerialWorkerTest, CommandsLeftAtDisconnectGoOutFirstAfterReconnect) {
  worker.connect(pty.slave_path());
  Bytes expected;
  for (int n = 0; n < 100; ++n) {
    const Bytes frame = direct_frame(n);
    expected.insert(expected.end(), frame.begin(), frame.end());
    worker.send(CMD.at("direct"), Bytes(frame.begin() + 3, frame.end() - 1));
  }
  worker.disconnect();
  // The test only means something if disconnect leaves part of the 100 commands queued.
  ASSERT_GT(worker.tx_queue.size(), 0u) << "the test needs commands still queued";
  // These are the bytes already written before the disconnect; the remainder and then the stop
  // must follow after the reconnect.
  Bytes written = pty.drain();

  const std::uint64_t first_connection = worker.connection_id();
  worker.connect(pty.slave_path());
  // Each connect raises the id by one.
  EXPECT_EQ(worker.connection_id(), first_connection + 1);
  worker.send(CMD.at("stop"));
  const Bytes stop = build_frame(CMD.at("stop"));
  expected.insert(expected.end(), stop.begin(), stop.end());
  // Reads only the bytes not yet seen, so written must end up as all 100 frames followed by the
  // stop, in that order.
  const Bytes rest = pty.read(expected.size() - written.size(), 10s);
  written.insert(written.end(), rest.begin(), rest.end());
  EXPECT_EQ(written, expected);
}

TEST_F(SerialWorkerTest, OpenFailureLeavesTheWorkerIdle) {
  try {
    worker.connect("/dev/ttyQUENVARO9");
    FAIL() << "connect to a missing port must throw";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.port(), "/dev/ttyQUENVARO9");
  }
  EXPECT_FALSE(worker.is_open());
  // A failed connect leaves connection_id at 0.
  EXPECT_EQ(worker.connection_id(), 0u) << "no thread was started";
  worker.connect(pty.slave_path());  // and a later connect works
  EXPECT_TRUE(worker.is_open());
}

TEST_F(SerialWorkerTest, BusyPortIsRefused) {
  // Another port object holds the slave open, so the worker's own open of it must fail.
  PosixSerialPort other_program(pty.slave_path(), PortSettings{});
  EXPECT_THROW(worker.connect(pty.slave_path()), SerialError);
  EXPECT_FALSE(worker.is_open());
}

TEST_F(SerialWorkerTest, VanishedBoardGivesAnErrorPerWriteAndNoCrash) {
  worker.connect(pty.slave_path());
  // Once the master is closed, writes to the slave fail.
  pty.close_master();
  worker.send(CMD.at("rock"));
  auto event = next_event();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Kind::ERROR);
  // The error message names the slave's path.
  EXPECT_NE(event->message.find(pty.slave_path()), std::string::npos) << event->message;
  EXPECT_EQ(event->connection, worker.connection_id());

  worker.send(CMD.at("paper"));  // the loop goes on
  event = next_event();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Kind::ERROR);
  // Each failed send yields exactly one ERROR event and no TX.
  EXPECT_FALSE(next_event(200ms)) << "no TX for a failed frame, nothing else posted";
}

TEST_F(SerialWorkerTest, DisconnectAndDestructionEndTheThreadPromptly) {
  worker.connect(pty.slave_path());
  // A lone header byte leaves a partial frame pending.
  pty.write(Bytes{0xBB});  // the read step is waiting for the rest of a frame
  std::this_thread::sleep_for(30ms);
  const auto start = std::chrono::steady_clock::now();
  worker.disconnect();
  // disconnect must return within 1 s even though a partial frame is pending.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(worker.is_open());

  auto connected = std::make_unique<SerialWorker>();
  connected->connect(pty.slave_path());
  connected->send(CMD.at("rock"));
  // Destroying a worker that is still connected, with a send just queued, must return normally.
  connected.reset();  // the window closing while connected: no terminate, no hang
}

}  // namespace
}  // namespace quenvaro
