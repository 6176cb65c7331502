// The telnet layer as bytes: commands out of the data, 0xFF escaped both
// ways, and the same result wherever the stream is split.
#include <gtest/gtest.h>

#include "link/telnet_codec.h"

namespace quenvaro::telnet {
namespace {

using Kind = Command::Kind;

// One row of the table: the raw bytes as received, the data bytes left once commands are taken
// out, and the commands expected, in order.
struct DecodeCase {
  const char* what;
  Bytes stream;
  Bytes data;
  std::vector<Command> commands;
};

// A function-local static, built on first call. In the last case a subnegotiation ended by IAC
// WONT, not IAC SE, still yields its payload {6, 0x60} before the option command.
const std::vector<DecodeCase>& decode_cases() {
  static const std::vector<DecodeCase> cases = {
      {"plain data", {0xBB, 0x01, 0x00, 0x01}, {0xBB, 0x01, 0x00, 0x01}, {}},
      {"a doubled 0xFF is one data byte",
       {0xBB, IAC, IAC, 0x00, IAC, IAC},
       {0xBB, 0xFF, 0x00, 0xFF},
       {}},
      {"option commands between data",
       {0x01, IAC, WILL, 44, 0x02, IAC, DONT, 1},
       {0x01, 0x02},
       {{Kind::Option, WILL, 44, {}}, {Kind::Option, DONT, 1, {}}}},
      {"a NOTIFY-MODEMSTATE subnegotiation, its 0xFF escaped",
       {0xBB, IAC, SB, 44, 107, IAC, IAC, IAC, SE, 0x10},
       {0xBB, 0x10},
       {{Kind::Subnegotiation, SB, 44, {107, 0xFF}}}},
      {"a two-byte command", {IAC, 241, 0x05}, {0x05}, {{Kind::Other, 241, 0, {}}}},
      {"a subnegotiation cut short by another command",
       {IAC, SB, 44, 6, 0x60, IAC, WONT, 3},
       {},
       {{Kind::Subnegotiation, SB, 44, {6, 0x60}}, {Kind::Option, WONT, 3, {}}}},
  };
  return cases;
}

// Feeds both pieces to the same Codec, so any state it keeps between calls, such as a lone IAC or
// an open subnegotiation, must carry over to the second call.
Decoded decode_in_pieces(ByteView stream, std::size_t cut) {
  Codec codec;
  Decoded first = codec.decode(stream.subspan(0, cut));
  Decoded second = codec.decode(stream.subspan(cut));
  first.data.insert(first.data.end(), second.data.begin(), second.data.end());
  first.commands.insert(first.commands.end(), second.commands.begin(), second.commands.end());
  return first;
}

TEST(TelnetCodec, DecodesTheSameWhereverTheStreamIsSplit) {
  for (const DecodeCase& c : decode_cases()) {
    // cut runs up to size inclusive, so each case is also decoded with an empty first or an empty
    // second piece; a 10-byte stream gives 11 splits.
    for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
      const Decoded decoded = decode_in_pieces(c.stream, cut);
      EXPECT_EQ(decoded.data, c.data) << c.what << ", cut at " << cut;
      EXPECT_EQ(decoded.commands, c.commands) << c.what << ", cut at " << cut;
    }
  }
}

TEST(TelnetCodec, EncodesCommandsAndDataWithTheirEscapes) {
  EXPECT_EQ(encode_data(Bytes{0xAA, 0xFF, 0x00, 0xFF}), (Bytes{0xAA, IAC, IAC, 0x00, IAC, IAC}));
  EXPECT_EQ(encode_option(DO, 0), (Bytes{IAC, DO, 0}));
  EXPECT_EQ(encode_subnegotiation(44, Bytes{1, 0x00, 0xFF}),
            (Bytes{IAC, SB, 44, 1, 0x00, IAC, IAC, IAC, SE}));
}

// After IAC SB 44 and 100000 filler bytes, the closing IAC SE yields one command whose payload is
// exactly MAX_PAYLOAD long, and the byte after SE is still data.
TEST(TelnetCodec, CutsAnEndlessSubnegotiation) {
  Codec codec;
  EXPECT_TRUE(codec.decode(Bytes{IAC, SB, 44}).commands.empty());
  EXPECT_TRUE(codec.decode(Bytes(100000, 0x55)).commands.empty());
  const Decoded end = codec.decode(Bytes{IAC, SE, 0x42});
  ASSERT_EQ(end.commands.size(), 1u);
  EXPECT_EQ(end.commands[0].payload.size(), Codec::MAX_PAYLOAD);
  EXPECT_EQ(end.data, Bytes{0x42});
}

}  // namespace
}  // namespace quenvaro::telnet
