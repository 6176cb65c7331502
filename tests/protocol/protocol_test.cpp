/*
 * Checks the frame format against worked byte strings. A command frame is AA, the command id, the
 * payload length, the payload and a checksum; a response is BB, the command, a status and a
 * checksum. Parameterised cases pin build_frame, checksum and payload_size byte for byte. A table
 * test pins each known command's id, payload size and kind. Further tests cover command and status
 * names, the 255-byte payload limit and response validation.
 */
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace quenvaro {
namespace {

// One command with its payload and the exact frame expected, written as spaced uppercase hex, the
// form hex_bytes prints.
struct WorkedFrame {
  std::uint8_t command;
  Bytes payload;
  const char* frame_hex;
  friend void PrintTo(const WorkedFrame& c, std::ostream* os) { *os << c.frame_hex; }
};

class WorkedFrames : public ::testing::TestWithParam<WorkedFrame> {};

TEST_P(WorkedFrames, BuildsTheFrameByteForByte) {
  const WorkedFrame& c = GetParam();
  const Bytes frame = build_frame(c.command, c.payload);
  EXPECT_EQ(hex_bytes(frame), c.frame_hex);
  // Four framing bytes surround the payload: header, command, length and checksum.
  EXPECT_EQ(frame.size(), c.payload.size() + 4);
  // The checksum is the XOR of the command, the length and each payload byte: for AA F1 01 02 it
  // is F1 ^ 01 ^ 02 = F2.
  EXPECT_EQ(frame.back(), checksum(c.command, c.payload));
  // Every case passes the command's own payload size, so the table's size must match the payload
  // given.
  EXPECT_EQ(payload_size(c.command), c.payload.size());
}

// Worked: F0 ^ 08 = F8, six 5A bytes cancel in pairs, 82 ^ 46 = C4, and F8 ^ C4 = 3C; in the last
// case AA ^ BB = 11 and F8 ^ 11 = E9.
INSTANTIATE_TEST_SUITE_P(
    Protocol, WorkedFrames,
    ::testing::Values(WorkedFrame{CMD.at("nop"), {}, "AA 00 00 00"},
                      WorkedFrame{CMD.at("rock"), {}, "AA 01 00 01"},
                      WorkedFrame{CMD.at("index"), {}, "AA 0C 00 0C"},
                      WorkedFrame{CMD.at("stop"), {}, "AA FF 00 FF"},
                      WorkedFrame{CMD.at("set_side"), {1}, "AA F1 01 01 F1"},
                      WorkedFrame{CMD.at("set_side"), {2}, "AA F1 01 02 F2"},
                      // Eight equal angles cancel out: the checksum is F0 ^ 08.
                      WorkedFrame{CMD.at("direct"), Bytes(8, 90),
                                  "AA F0 08 5A 5A 5A 5A 5A 5A 5A 5A F8"},
                      WorkedFrame{CMD.at("direct"),
                                  {90, 90, 130, 70, 90, 90, 90, 90},
                                  "AA F0 08 5A 5A 82 46 5A 5A 5A 5A 3C"},
                      // A payload byte equal to a header is not escaped.
                      WorkedFrame{CMD.at("direct"),
                                  {170, 187, 90, 90, 90, 90, 90, 90},
                                  "AA F0 08 AA BB 5A 5A 5A 5A 5A 5A E9"}));

// The commands the board is known to take; the table may hold more.
TEST(Protocol, CommandTableHasEveryCommandAndNoId11) {
  using enum CommandKind;
  // One row of what the board is known to take: name, id, payload size and kind.
  struct Known {
    const char* name;
    std::uint8_t id;
    std::size_t payload;
    CommandKind kind;
  };
  const std::array<Known, 16> known{{
      {"nop", 0x00, 0, Control},
      {"rock", 0x01, 0, Gesture},
      {"scissors", 0x02, 0, Gesture},
      {"paper", 0x03, 0, Gesture},
      {"thumbs_up", 0x04, 0, Gesture},
      {"taunt1", 0x05, 0, Gesture},
      {"taunt2", 0x06, 0, Gesture},
      {"open", 0x07, 0, Gesture},
      {"close", 0x08, 0, Gesture},
      {"ok", 0x09, 0, Gesture},
      {"pinch", 0x0A, 0, Gesture},
      {"index", 0x0C, 0, Gesture},
      {"direct", 0xF0, 8, Direct},
      {"set_side", 0xF1, 1, Side},
      {"repeat", 0xFE, 0, Control},
      {"stop", 0xFF, 0, Control},
  }};
  // Looks each command up both by name and by id; ASSERT_NE ends the test before a null info would
  // be dereferenced.
  for (const Known& k : known) {
    EXPECT_EQ(command_id(k.name), k.id) << k.name;
    const CommandInfo* c = command_info(k.id);
    ASSERT_NE(c, nullptr) << k.name;
    EXPECT_EQ(c->payload_size, k.payload) << k.name;
    EXPECT_EQ(c->kind, k.kind) << k.name;
  }
  // CMD.at is usable at compile time, so a wrong id here fails the build rather than the run.
  static_assert(CMD.at("repeat") == 0xFE);
  // Id 0x0B lies between pinch and index but is no command: no name maps to it and it has no
  // payload size.
  EXPECT_FALSE(is_known_command(0x0B));
  EXPECT_EQ(command_id("fly"), std::nullopt);
  EXPECT_EQ(payload_size(0x0B), std::nullopt);
}

TEST(Protocol, CommandNamesAndResponseFrames) {
  EXPECT_EQ(command_name(0x01), "rock");
  EXPECT_EQ(command_name(0xF1), "set_side");
  // Ids without a name come out as 0x followed by two uppercase hex digits.
  EXPECT_EQ(command_name(0x0B), "0x0B");
  EXPECT_EQ(command_name(0xA0), "0xA0");
  // A response is BB, the command, the status, then the command XOR the status: F0 ^ 10 = E0 and
  // 0B ^ 01 = 0A.
  EXPECT_EQ(hex_bytes(response_frame(0x01, STATUS_OK)), "BB 01 00 01");
  EXPECT_EQ(hex_bytes(response_frame(0xF0, STATUS_DONE)), "BB F0 10 E0");
  EXPECT_EQ(hex_bytes(response_frame(0x0B, STATUS_INVALID)), "BB 0B 01 0A");
  EXPECT_EQ(status_name(STATUS_BAD_PARAM), "参数错误");
  EXPECT_EQ(status_name(STATUS_BUSY), "忙");
}

TEST(Protocol, PayloadLimitIs255Bytes) {
  // 255 payload bytes plus four framing bytes make 259; the length field is a single byte, so 255
  // is the most it can state.
  EXPECT_EQ(build_frame(0xF0, Bytes(255, 1)).size(), 259u);
  try {
    build_frame(0xF0, Bytes(256, 1));
    FAIL() << "a 256-byte payload must be refused";
  } catch (const std::length_error& e) {
    // The refusal must name the size it was given.
    EXPECT_NE(std::string(e.what()).find("256"), std::string::npos) << e.what();
  }
}

struct WorkedResponse {
  Bytes bytes;
  // What response_valid must return for these bytes, and the name expected for the status byte.
  bool valid;
  const char* status;
  friend void PrintTo(const WorkedResponse& c, std::ostream* os) { *os << hex_bytes(c.bytes); }
};

class WorkedResponses : public ::testing::TestWithParam<WorkedResponse> {};

TEST_P(WorkedResponses, ChecksAndNamesTheStatus) {
  const WorkedResponse& c = GetParam();
  EXPECT_EQ(response_valid(c.bytes), c.valid) << hex_bytes(c.bytes);
  // A response shorter than three bytes has no status byte to name.
  if (c.bytes.size() >= 3) {
    EXPECT_EQ(status_name(c.bytes[2]), c.status);
  }
}

// Unknown status codes such as 0x04, 0x20 and 0xFF are named in hex; BB 01 00 02 fails only its
// checksum, since 01 ^ 00 = 01, and BB 01 00 lacks the checksum byte.
INSTANTIATE_TEST_SUITE_P(
    Protocol, WorkedResponses,
    ::testing::Values(WorkedResponse{{0xBB, 0x01, 0x00, 0x01}, true, "OK"},
                      WorkedResponse{{0xBB, 0xF0, 0x10, 0xE0}, true, "完成"},
                      WorkedResponse{{0xBB, 0x01, 0x00, 0x02}, false, "OK"},
                      WorkedResponse{{0xBB, 0x0C, 0x20, 0x2C}, true, "0x20"},
                      WorkedResponse{{0xBB, 0x01, 0x01, 0x00}, true, "无效命令"},
                      WorkedResponse{{0xBB, 0x01, 0x02, 0x03}, true, "参数错误"},
                      WorkedResponse{{0xBB, 0x01, 0x03, 0x02}, true, "忙"},
                      WorkedResponse{{0xBB, 0x01, 0x04, 0x05}, true, "0x04"},
                      WorkedResponse{{0xBB, 0x01, 0xFF, 0xFE}, true, "0xFF"},
                      WorkedResponse{{0xBB, 0x01, 0x00}, false, "OK"}));

}  // namespace
}  // namespace quenvaro
