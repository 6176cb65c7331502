// The serial worker against the real simulated board with every line fault
// on: every command reaches the board in order (but a direct that the next
// direct replaced before it was written), and every response the board
// put on the line comes back as one event, in order. Plain C++, so that it
// also runs under the thread and address sanitizers, where the worker's
// thread does its work.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "link/open_port.h"
#include "link/serial_worker.h"
#include "support/built_programs.h"
#include "support/merged_frames.h"
#include "support/sim_process.h"
#include "support/soak_commands.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(LinkSoak, NothingLostOrReorderedThroughEveryFault) {
  testing::TempDir runtime;
  const auto received = runtime.path() / "received.txt";
  const auto sent = runtime.path() / "sent.txt";
  testing::SimProcess sim(testing::hand_sim_path(), runtime.path(),
                          // Split pieces 10 ms apart: far inside the reader's 100 ms wait for
                          // the rest of a frame, even when a loaded machine stalls the board.
                          {"--seed", "23", "--noise=0.1", "--split=0.1", "--split-gap=10",
                           "--corrupt=0.1", "--drop=0.1", "--delay=0.02", "--delay-by=150",
                           "--record", received.string(), "--record-sent", sent.string()});
  const std::string port = sim.first_line();
  ASSERT_FALSE(port.empty());

  SerialWorker worker;
  worker.connect(open_port(port, {}));
  std::vector<std::string> frames;
  std::vector<std::string> tx_events;
  std::vector<std::string> rx_events;
  const auto collect = [&] {
    while (std::optional<LinkEvent> e = worker.rx_queue.try_pop()) {
      ASSERT_TRUE(e->kind == LinkEvent::Kind::TX || e->kind == LinkEvent::Kind::RX) << e->message;
      (e->kind == LinkEvent::Kind::TX ? tx_events : rx_events).push_back(hex_bytes(e->bytes));
    }
  };

  using enum testing::SoakSlot;
  // Runs of directs, so that some replace the one before them in the queue.
  testing::SoakCommands mix({Direct, Direct, Direct, Direct, Gesture, SetSide, Stop, Repeat}, 5);
  const int commands = testing::soak_count(2000);
  // 2000 commands (the default) take about 25 s and may wait up to 100 s in
  // all, inside CTest's 120 s for this test.
  const auto deadline = Clock::now() + commands * 50ms;
  for (int i = 0; i < commands; ++i) {
    Command c = mix.next();
    frames.push_back(hex_bytes(build_frame(c.id, c.payload)));
    worker.send(c.id, std::move(c.payload));
    std::this_thread::sleep_for(10ms);
    collect();
  }

  // Until the worker has taken every response the board sent, and the board
  // has had time for its last moves and delayed responses.
  std::size_t settled_at = SIZE_MAX;
  auto quiet_since = Clock::now();
  while (Clock::now() < deadline) {
    collect();
    const std::size_t on_line = testing::read_lines(sent).size();
    if (on_line != settled_at || rx_events.size() != on_line) {
      settled_at = rx_events.size() == on_line ? on_line : SIZE_MAX;
      quiet_since = Clock::now();
    } else if (Clock::now() - quiet_since > 1500ms) {
      break;
    }
    std::this_thread::sleep_for(20ms);
  }

  // A direct the worker had not written yet when the next direct came was
  // replaced by it, the very first one included when the worker's thread
  // was slow to start; nothing else is missing, and nothing is out of order.
  EXPECT_EQ(testing::merge_mismatch(frames, tx_events), "");
  std::vector<std::string> board_got = testing::read_lines(received);
  ASSERT_FALSE(board_got.empty());
  EXPECT_EQ(board_got, tx_events);
  EXPECT_EQ(rx_events, testing::read_lines(sent));
  worker.disconnect();
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace quenvaro
