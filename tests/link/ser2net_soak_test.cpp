// 10,000 commands of every kind through ser2net with RFC 2217 to the
// simulated board: every one reaches the board, in order, and every response
// the board sent comes back as one event, in order.
// QUENVARO_SOAK_COMMANDS changes the count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "served_board.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int soak_commands() {
  const char* n = std::getenv("QUENVARO_SOAK_COMMANDS");
  return n != nullptr ? std::atoi(n) : 10000;
}

// Every kind, with angles that now and then make a checksum of 0xFF.
Command command_for(int i, std::mt19937& rng) {
  static const std::vector<std::uint8_t> gestures = [] {
    std::vector<std::uint8_t> ids;
    for (const CommandInfo& c : CMD) {
      if (c.kind == CommandKind::Gesture) ids.push_back(c.id);
    }
    return ids;
  }();
  // Never two direct frames in a row: the second would replace the first
  // in the queue, and every frame sent is to arrive.
  switch (i % 6) {
    case 0:
    case 2: {
      Bytes angles(hand::SERVO_COUNT);
      for (std::uint8_t& a : angles) a = static_cast<std::uint8_t>(rng() % (hand::ANGLE_MAX + 1));
      return {CMD.at("direct"), angles};
    }
    case 1:
      return {gestures[static_cast<std::size_t>(i / 6) % gestures.size()], {}};
    case 3:
      return {CMD.at("set_side"),
              {static_cast<std::uint8_t>(i % 2 == 0 ? Side::Right : Side::Left)}};
    case 4:
      return {CMD.at("stop"), {}};
    default:
      return {i % 12 == 5 ? CMD.at("repeat") : CMD.at("nop"), {}};
  }
}

TEST(Ser2netSoak, NothingLostOrReorderedThroughRfc2217) {
  testing::ServedBoard board;
  SerialWorker worker;
  worker.connect(board.ser2net().rfc2217_url());
  std::mt19937 rng(17);
  const int commands = soak_commands();
  std::vector<std::string> frames;
  for (int i = 0; i < commands; ++i) {
    Command c = command_for(i, rng);
    frames.push_back(hex_bytes(build_frame(c.id, c.payload)));
    worker.send(c.id, std::move(c.payload));
  }
  // One frame per 10 ms at most: 10,000 take 100 s, about 170 s on a busy
  // machine under a sanitizer; allowed 300 s.
  const testing::Traffic traffic = testing::collect_until_settled(
      worker, board, frames.size(), Clock::now() + commands * 30ms + 10s);
  worker.disconnect();
  EXPECT_EQ(traffic.other, std::vector<std::string>{});
  EXPECT_EQ(traffic.tx, frames);
  EXPECT_EQ(board.received(), frames);
  EXPECT_EQ(traffic.rx, board.sent());
}

}  // namespace
}  // namespace quenvaro
