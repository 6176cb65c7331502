// The worker through a real ser2net to the simulated board, raw and with
// RFC 2217: every frame kind byte for byte against what the board recorded
// (0xFF in commands and responses included), and ser2net killed under a
// connection.
#include <gtest/gtest.h>

#include "served_board.h"
#include "session/open_hand_port.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testing::Ser2netMode;

class Ser2netLink : public ::testing::TestWithParam<Ser2netMode> {};

TEST_P(Ser2netLink, EveryFrameKindArrivesByteForByte) {
  testing::ServedBoard board;
  SerialWorker worker;
  worker.connect(testing::url_of(board.ser2net(), GetParam()));
  const std::vector<Command> commands = testing::every_frame_kind();
  ASSERT_EQ(checksum(CMD.at("direct"), commands[commands.size() - 4].payload), 0xFF);
  std::vector<std::string> frames;
  for (const Command& c : commands) {
    frames.push_back(hex_bytes(build_frame(c.id, c.payload)));
    worker.send(c.id, c.payload);
  }

  const testing::Traffic traffic =
      testing::collect_until_settled(worker, board, frames.size(), Clock::now() + 30s);
  worker.disconnect();
  EXPECT_EQ(traffic.other, std::vector<std::string>{});
  EXPECT_EQ(traffic.tx, frames);
  EXPECT_EQ(board.received(), frames);
  const std::vector<std::string> sent = board.sent();
  EXPECT_EQ(traffic.rx, sent);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "BB FF 00 FF"), sent.end());  // stop's answer
}

TEST_P(Ser2netLink, Ser2netKilledWhileConnectedIsALostLink) {
  testing::ServedBoard board;
  SerialWorker worker(session::open_hand_port);
  const std::string url = testing::url_of(board.ser2net(), GetParam());
  worker.connect(url);
  worker.send(CMD.at("nop"));
  const auto answered_by = Clock::now() + 5s;
  std::optional<LinkEvent> event;
  while (Clock::now() < answered_by && (!event || event->kind != LinkEvent::Kind::RX)) {
    event = testing::next_event(worker, 100ms);
  }
  ASSERT_TRUE(event && event->kind == LinkEvent::Kind::RX);

  board.ser2net().kill();
  // Noticed at once from the closed connection, well inside a second.
  event = testing::next_event(worker, 1s);
  ASSERT_TRUE(event.has_value()) << "no event within 1 s";
  EXPECT_EQ(event->kind, LinkEvent::Kind::Lost);
  EXPECT_EQ(event->message, url + ": 网络连接已断开 (Connection reset by peer)");
  worker.disconnect();
}

INSTANTIATE_TEST_SUITE_P(BothModes, Ser2netLink,
                         ::testing::Values(Ser2netMode::Raw, Ser2netMode::Rfc2217),
                         [](const auto& param) { return testing::mode_name(param.param); });

}  // namespace
}  // namespace quenvaro
