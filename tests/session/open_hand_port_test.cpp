#include "session/open_hand_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "link/serial_worker.h"
#include "support/pty_pair.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;

std::optional<LinkEvent> next_event(SerialWorker& worker) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto event = worker.rx_queue.try_pop()) return event;
    std::this_thread::sleep_for(2ms);
  }
  return std::nullopt;
}

// The failures of a port it opened, not only of the open, are the
// operator's: the worker's events carry the console's log text.
TEST(OpenHandPort, AHangUpUnderTheWorkerIsToldInTheOperatorsWords) {
  testing::PtyPair pty;
  SerialWorker worker;
  worker.connect(session::open_hand_port(pty.slave_path(), {}), 0ms);
  pty.close_master();
  const std::optional<LinkEvent> event = next_event(worker);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, LinkEvent::Kind::Lost);
  EXPECT_EQ(event->message, pty.slave_path() + ": 读写出错，设备可能已断开 (Input/output error)");
}

}  // namespace
}  // namespace quenvaro
