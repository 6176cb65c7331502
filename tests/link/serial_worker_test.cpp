#include "link/serial_worker.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

#include "link/posix_serial_port.h"
#include "support/eventually.h"
#include "support/pty_pair.h"
#include "support/response_flood.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Kind = LinkEvent::Kind;
using testing::eventually;
using testing::PtyPair;

class SerialWorkerTest : public ::testing::Test {
 protected:
  // The next event of the worker, or nothing within `timeout`.
  std::optional<LinkEvent> next_event(std::chrono::milliseconds timeout = 5s) {
    std::optional<LinkEvent> event;
    eventually([&] { return (event = worker.rx_queue.try_pop()).has_value(); }, timeout, 2ms);
    return event;
  }

  // The bytes of the next `n` events of `kind`, skipping others; fewer if
  // they do not come within a generous deadline.
  std::vector<Bytes> next_of_kind(Kind kind, std::size_t n) {
    std::vector<Bytes> got;
    while (got.size() < n) {
      const auto event = next_event();
      if (!event) break;
      if (event->kind == kind) got.push_back(event->bytes);
    }
    return got;
  }

  // The pseudo-terminal's slave, opened as a program would hand it over.
  std::unique_ptr<SerialPort> open_pty() { return open_posix_port(pty_.slave_path(), {}); }

  PtyPair pty_;
  SerialWorker worker;
};

Bytes direct_frame(int n) {
  return build_frame(CMD.at("direct"), Bytes{static_cast<std::uint8_t>(n % 181), 1, 2, 3, 4, 5, 6,
                                             static_cast<std::uint8_t>(n / 181)});
}

// The n-th of a run of commands that keep their places: a direct between
// two gestures (a direct behind a direct would replace it).
Bytes mixed_frame(int n) {
  return n % 2 == 0 ? direct_frame(n) : build_frame(static_cast<std::uint8_t>(1 + n / 2 % 10));
}

// Queues mixed_frame(0..count-1); returns their bytes as the wire would carry them.
Bytes queue_mixed(SerialWorker& worker, int count) {
  Bytes wire;
  for (int n = 0; n < count; ++n) {
    const Bytes frame = mixed_frame(n);
    wire.insert(wire.end(), frame.begin(), frame.end());
    worker.send(frame[1], Bytes(frame.begin() + 3, frame.end() - 1));
  }
  return wire;
}

TEST_F(SerialWorkerTest, WritesTheFrameAndPostsTxAfterTheWrite) {
  worker.connect(open_pty());
  EXPECT_TRUE(worker.is_open());
  const auto before = std::chrono::steady_clock::now();
  worker.send(CMD.at("rock"));
  EXPECT_EQ(pty_.read(4), (Bytes{0xAA, 0x01, 0x00, 0x01}));
  const auto event = next_event();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Kind::TX);
  EXPECT_EQ(event->bytes, (Bytes{0xAA, 0x01, 0x00, 0x01}));
  EXPECT_EQ(event->connection, worker.connection_id());
  EXPECT_GE(event->time, before);
}

// The wiring of the read step over a real port; its rules are tested on the
// virtual clock (response_reader_test).
TEST_F(SerialWorkerTest, ResponsesAmongNoiseArriveAsRxEventsInOrder) {
  std::atomic<int> told{0};
  worker.set_listener([&told] { ++told; });
  worker.connect(open_pty());
  pty_.write(Bytes{0x00, 0x7F, 0xBB, 0x02, 0x00, 0x02, 0x55, 0xBB, 0x01, 0x10, 0x11});
  EXPECT_EQ(next_of_kind(Kind::RX, 2),
            (std::vector<Bytes>{{0xBB, 0x02, 0x00, 0x02}, {0xBB, 0x01, 0x10, 0x11}}));
  EXPECT_EQ(told, 2) << "the listener hears of every event";
}

TEST_F(SerialWorkerTest, ABurstOfResponsesIsDeliveredWholeAndInOrder) {
  worker.connect(open_pty());
  std::vector<Bytes> expected;
  Bytes burst;
  for (int n = 0; n < 300; ++n) {
    const Bytes response = response_frame(static_cast<std::uint8_t>(n % 256), STATUS_OK);
    expected.push_back(response);
    burst.insert(burst.end(), response.begin(), response.end());
  }
  pty_.write(burst);
  EXPECT_EQ(next_of_kind(Kind::RX, expected.size()), expected);
}

// Nobody takes the events: the reading stops at the queue's bound (the
// flood's writer is held by the full terminal) while the writing goes on.
TEST_F(SerialWorkerTest, AFloodNobodyTakesStopsTheReadingAtTheBoundNotTheWriting) {
  worker.connect(open_pty());
  testing::ResponseFlood flood(pty_.master_fd(), 20s);
  std::size_t most = 0;
  ASSERT_TRUE(eventually(
      [&] {
        const std::size_t before = flood.written();
        for (int k = 0; k < 50; ++k) {
          most = std::max(most, worker.rx_queue.size());
          std::this_thread::sleep_for(1ms);
        }
        return flood.written() == before;
      },
      10s));
  // One read step past the bound at most: it reads no more than the room left.
  EXPECT_LE(most, EventQueue::RESPONSE_CAPACITY + 1);
  EXPECT_EQ(worker.rx_queue.room(), 0u);

  worker.send_stop();
  const Bytes stop = build_frame(CMD.at("stop"));
  EXPECT_EQ(pty_.read(stop.size(), 5s), stop);
  EXPECT_TRUE(flood.running()) << "the stop went out only once the flood had ended";
  const std::size_t written = flood.stop();
  EXPECT_GT(written, EventQueue::RESPONSE_CAPACITY * 2) << "the terminal held the rest";
}

TEST_F(SerialWorkerTest, SendWithoutAPortQueuesNothing) {
  worker.send(CMD.at("rock"));
  worker.send_stop();
  EXPECT_EQ(worker.tx_queue.size(), 0u);
  worker.connect(open_pty());
  worker.disconnect();
  worker.send(CMD.at("rock"));
  worker.send_stop();
  EXPECT_EQ(worker.tx_queue.size(), 0u);
  EXPECT_FALSE(worker.is_open());
}

TEST_F(SerialWorkerTest, ManyCommandsGoOutInOrderNoneLost) {
  worker.connect(open_pty());
  const Bytes expected = queue_mixed(worker, 300);
  EXPECT_EQ(pty_.read(expected.size(), 20s), expected);
  for (int n = 0; n < 300; ++n) {
    const auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->bytes, mixed_frame(n)) << "TX event " << n;
  }
}

// Which steps of a fast drag are written depends on the worker's pace; what
// holds is that they go out in order, the last one always, and each one is
// logged.
TEST_F(SerialWorkerTest, AFastDragEndsOnItsLastStepWithNoStepsLeftBehind) {
  worker.connect(open_pty());
  constexpr int steps = 300;
  for (int n = 0; n < steps; ++n) {
    const Bytes frame = direct_frame(n);
    worker.send(CMD.at("direct"), Bytes(frame.begin() + 3, frame.end() - 1));
  }
  std::vector<Bytes> written = next_of_kind(Kind::TX, 1);
  while (!written.empty() && written.back() != direct_frame(steps - 1)) {
    const std::vector<Bytes> next = next_of_kind(Kind::TX, 1);
    ASSERT_EQ(next.size(), 1u) << "the last step never went out";
    written.push_back(next.front());
  }
  EXPECT_LT(written.size(), static_cast<std::size_t>(steps)) << "steps queued behind a step merge";
  int previous = -1;
  Bytes wire;
  for (const Bytes& frame : written) {
    int n = previous + 1;
    while (n < steps && frame != direct_frame(n)) ++n;
    EXPECT_LT(n, steps) << "every frame written is a later step";
    previous = n;
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  EXPECT_EQ(pty_.read(wire.size()), wire) << "the TX events are the frames written";
  EXPECT_TRUE(pty_.drain().empty());
}

TEST_F(SerialWorkerTest, EveryStepOfADragSlowerThanTheFramesIsWritten) {
  worker.connect(open_pty());
  Bytes wire;
  for (int n = 0; n < 20; ++n) {
    const Bytes frame = direct_frame(n);
    worker.send(CMD.at("direct"), Bytes(frame.begin() + 3, frame.end() - 1));
    ASSERT_EQ(next_of_kind(Kind::TX, 1), std::vector<Bytes>{frame});
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  EXPECT_EQ(pty_.read(wire.size()), wire);
}

TEST_F(SerialWorkerTest, StopReplacesEveryQueuedCommandAndGoesOutNext) {
  worker.connect(open_pty());
  queue_mixed(worker, 200);
  worker.send_stop();
  worker.send(CMD.at("repeat"));  // after the stop: kept, in order

  // What the worker had taken before the stop, then the stop, then repeat.
  const Bytes stop = build_frame(CMD.at("stop"));
  const Bytes repeat = build_frame(CMD.at("repeat"));  // not among the mixed frames
  std::vector<LinkEvent> events;
  while (events.empty() || events.back().bytes != repeat) {
    auto event = next_event();
    ASSERT_TRUE(event) << "the repeat after the stop never came";
    events.push_back(std::move(*event));
  }
  ASSERT_GE(events.size(), 3u);
  const auto discarded = events.end() - 3;
  EXPECT_EQ(discarded->kind, Kind::Discarded);
  EXPECT_EQ(discarded[1].kind, Kind::TX);
  EXPECT_EQ(discarded[1].bytes, stop);
  std::size_t written_before = 0;
  for (auto it = events.begin(); it != discarded; ++it) {
    EXPECT_EQ(it->kind, Kind::TX);
    EXPECT_EQ(it->bytes, mixed_frame(static_cast<int>(written_before++)));
  }
  EXPECT_EQ(written_before + discarded->count, 200u);
  EXPECT_GT(discarded->count, 0u) << "the test needs commands still queued at the stop";

  Bytes wire;
  for (std::size_t n = 0; n < written_before; ++n) {
    const Bytes frame = mixed_frame(static_cast<int>(n));
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  wire.insert(wire.end(), stop.begin(), stop.end());
  wire.insert(wire.end(), repeat.begin(), repeat.end());
  EXPECT_EQ(pty_.read(wire.size()), wire);
  EXPECT_TRUE(pty_.drain().empty()) << "nothing queued before the stop follows it";
}

TEST_F(SerialWorkerTest, DisconnectDiscardsWhatWasNotWritten) {
  worker.connect(open_pty());
  const Bytes queued = queue_mixed(worker, 100);
  const std::size_t discarded = worker.disconnect();
  EXPECT_GT(discarded, 0u) << "the test needs commands still queued";
  EXPECT_EQ(worker.tx_queue.size(), 0u);
  const Bytes written = pty_.drain();
  std::size_t frames = 0;
  for (std::size_t at = 0; at < written.size(); ++frames) {
    at += mixed_frame(static_cast<int>(frames)).size();
  }
  EXPECT_EQ(Bytes(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(written.size())),
            written);
  EXPECT_EQ(frames + discarded, 100u) << "every command written or counted";

  worker.connect(open_pty());
  worker.send(CMD.at("nop"));
  EXPECT_EQ(pty_.read(4), build_frame(CMD.at("nop"))) << "nothing old goes out first";
  EXPECT_TRUE(pty_.drain().empty());
}

TEST_F(SerialWorkerTest, NoPortLeavesTheWorkerIdle) {
  EXPECT_THROW(worker.connect(nullptr), std::invalid_argument);
  EXPECT_FALSE(worker.is_open());
  EXPECT_EQ(worker.connection_id(), 0u) << "no thread was started";
  worker.connect(open_pty());  // and a later connect works
  EXPECT_TRUE(worker.is_open());
}

TEST_F(SerialWorkerTest, ABoardThatGoesAwayWhileIdleIsReportedOnceAndTheLoopEnds) {
  worker.connect(open_pty());
  pty_.close_master();
  const auto event = next_event();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, Kind::Lost);
  EXPECT_NE(event->message.find(pty_.slave_path()), std::string::npos) << event->message;
  EXPECT_EQ(event->connection, worker.connection_id());

  worker.send(CMD.at("rock"));  // a running loop would take it and fail to write it
  EXPECT_FALSE(next_event(500ms)) << "one event, then nothing";
  EXPECT_EQ(worker.tx_queue.size(), 1u) << "the loop has ended";
  EXPECT_EQ(worker.disconnect(), 1u);
}

// A port whose every write fails, as a wedged adapter's would.
class UnwritablePort final : public SerialPort {
 public:
  std::size_t bytes_waiting() override { return 0; }
  Bytes read(std::size_t /*max*/) override { return {}; }
  void write(ByteView /*bytes*/) override {
    throw SerialError(std::error_code(ETIMEDOUT, std::generic_category()), name_,
                      {.operation = PortOperation::Write});
  }
  void close() override { open_ = false; }
  int poll_fd() const override { return -1; }
  bool is_open() const override { return open_; }
  const std::string& name() const override { return name_; }

 private:
  std::atomic<bool> open_{true};
  std::string name_ = "/dev/ttyWEDGED";
};

TEST(SerialWorkerWrite, EveryFailedWriteIsAnErrorAndTheLoopGoesOn) {
  SerialWorker worker;
  worker.connect(std::make_unique<UnwritablePort>());
  worker.send(CMD.at("rock"));
  worker.send(CMD.at("paper"));
  std::vector<LinkEvent> events;
  eventually(
      [&] {
        while (auto event = worker.rx_queue.try_pop()) events.push_back(std::move(*event));
        return events.size() >= 2;
      },
      5s, 2ms);
  ASSERT_EQ(events.size(), 2u);
  for (const LinkEvent& event : events) {
    EXPECT_EQ(event.kind, Kind::Error);
    EXPECT_NE(event.message.find("/dev/ttyWEDGED"), std::string::npos) << event.message;
  }
}

// A UART that overran before its bytes were read: a pipe holding one
// response, and the driver's count of bytes lost, reported once.
class OverrunPort final : public SerialPort {
 public:
  OverrunPort() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    const Bytes answer = response_frame(CMD.at("rock"), STATUS_OK);
    if (::write(fds[1], answer.data(), answer.size()) != 4) throw std::runtime_error("write");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
  ~OverrunPort() override { close(); }
  OverrunPort(const OverrunPort&) = delete;
  OverrunPort& operator=(const OverrunPort&) = delete;

  std::size_t bytes_waiting() override {
    int n = 0;
    ::ioctl(read_fd_, FIONREAD, &n);
    return static_cast<std::size_t>(n);
  }
  Bytes read(std::size_t max) override {
    Bytes out(max);
    const ssize_t n = ::read(read_fd_, out.data(), max);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
  }
  void write(ByteView /*bytes*/) override {}
  std::size_t overruns() override { return std::exchange(lost_, 0); }
  void close() override {
    if (read_fd_ >= 0) ::close(std::exchange(read_fd_, -1));
    if (write_fd_ >= 0) ::close(std::exchange(write_fd_, -1));
  }
  int poll_fd() const override { return read_fd_; }
  bool is_open() const override { return read_fd_ >= 0; }
  const std::string& name() const override { return name_; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::size_t lost_ = 3;
  std::string name_ = "/dev/ttyS9";
};

// What the system says it lost is counted, once, beside what was read.
TEST(SerialWorkerOverrun, TheBytesThePortLostAreCountedOnce) {
  SerialWorker worker;
  worker.connect(std::make_unique<OverrunPort>(), 0ms);
  std::vector<LinkEvent> events;
  std::size_t lost = 0;
  eventually(
      [&] {
        EventQueue::Batch batch = worker.rx_queue.take(16);
        lost += batch.dropped;
        for (LinkEvent& e : batch.events) events.push_back(std::move(e));
        return !events.empty();
      },
      5s, 2ms);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, response_frame(CMD.at("rock"), STATUS_OK));
  std::this_thread::sleep_for(50ms);
  lost += worker.rx_queue.take(16).dropped;
  EXPECT_EQ(lost, 3u);
}

// A device that went away: its descriptor polls as hung up (a pipe whose
// writer closed) and its read fails with ENXIO.
class HungUpPort final : public SerialPort {
 public:
  HungUpPort() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    ::close(fds[1]);
    fd_ = fds[0];
  }
  ~HungUpPort() override { close(); }
  HungUpPort(const HungUpPort&) = delete;
  HungUpPort& operator=(const HungUpPort&) = delete;

  std::size_t bytes_waiting() override { return 0; }
  Bytes read(std::size_t /*max*/) override {
    throw SerialError(std::error_code(ENXIO, std::generic_category()), name_,
                      {.operation = PortOperation::Read});
  }
  void write(ByteView /*bytes*/) override {}
  void close() override {
    if (const int fd = fd_.exchange(-1); fd >= 0) ::close(fd);
  }
  int poll_fd() const override { return fd_.load(); }
  bool is_open() const override { return fd_.load() >= 0; }
  const std::string& name() const override { return name_; }

 private:
  std::atomic<int> fd_{-1};
  std::string name_ = "/dev/ttyGONE";
};

// The reason of a hang-up is the one the system gives when the port is
// read, posted once.
TEST(SerialWorkerHangUp, IsLostOnceWithTheReasonTheReadGave) {
  SerialWorker worker;
  worker.connect(std::make_unique<HungUpPort>(), 0ms);
  std::vector<LinkEvent> events;
  // Until the loss, then a while longer for anything that would follow it.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto event = worker.rx_queue.try_pop()) {
      if (events.empty()) deadline = std::chrono::steady_clock::now() + 300ms;
      events.push_back(std::move(*event));
    }
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Lost);
  EXPECT_EQ(events[0].message, "/dev/ttyGONE: read failed (No such device or address)");
}

TEST_F(SerialWorkerTest, DisconnectAndDestructionEndTheThread) {
  worker.connect(open_pty());
  pty_.write(Bytes{0xBB});  // the read step may be waiting for the rest of a frame
  worker.disconnect();
  EXPECT_FALSE(worker.is_open());

  auto connected = std::make_unique<SerialWorker>();
  connected->connect(open_pty());
  connected->send(CMD.at("rock"));
  connected.reset();  // the window closing while connected: no terminate, no hang
}

}  // namespace
}  // namespace quenvaro
