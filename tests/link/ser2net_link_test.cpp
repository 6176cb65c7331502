// The worker through a real ser2net to the simulated board, raw and with
// RFC 2217: every frame kind byte for byte against what the board recorded
// (0xFF in commands and responses included), ser2net killed under a
// connection, and one open right after another.
#include <gtest/gtest.h>
#include <poll.h>

#include "link/open_port.h"
#include "link/response_reader.h"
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
  worker.connect(open_port(testing::url_of(board.ser2net(), GetParam()), {}));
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
  SerialWorker worker;
  const std::string url = testing::url_of(board.ser2net(), GetParam());
  worker.connect(session::open_hand_port(url, {}));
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
  // A clean close, or a reset when it died with bytes of ours unread.
  EXPECT_TRUE(event->message == url + ": 网络连接已被对方关闭" ||
              event->message == url + ": 网络连接已断开 (Connection reset by peer)")
      << event->message;
  worker.disconnect();
}

// One-shot after one-shot on the same device: a client that comes while
// ser2net is still letting the last one go is refused ("Port's device
// already in use") and must cost a retry, never a failure.
TEST_P(Ser2netLink, BackToBackOpensAllSucceed) {
  testing::ServedBoard board;
  const std::string url = testing::url_of(board.ser2net(), GetParam());
  const Bytes nop = build_frame(CMD.at("nop"));
  std::vector<std::string> failures;
  for (int i = 0; i < 200; ++i) {
    try {
      const std::unique_ptr<SerialPort> port = session::open_hand_port(url, PortSettings{});
      port->write(nop);
      std::vector<Bytes> answer;
      const auto answered_by = Clock::now() + 2s;
      while (answer.empty() && Clock::now() < answered_by) {
        pollfd p{port->poll_fd(), POLLIN, 0};
        ::poll(&p, 1, 100);
        answer = read_responses(*port);
      }
      if (answer.empty()) failures.push_back(std::to_string(i) + ": no answer");
    } catch (const SerialError& e) {
      failures.push_back(std::to_string(i) + ": " + e.what());
    }
  }
  EXPECT_EQ(failures, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothModes, Ser2netLink,
                         ::testing::Values(Ser2netMode::Raw, Ser2netMode::Rfc2217),
                         [](const auto& param) { return testing::mode_name(param.param); });

}  // namespace
}  // namespace quenvaro
