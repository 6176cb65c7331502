#include "protocol/frame_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/hex.h"

namespace quenvaro {
namespace {

using quenvaro::testing::hex;
using Kind = ParsedFrame::Kind;

struct Expected {
  Kind kind;
  std::string raw;
};

struct ParseCase {
  const char* name;
  std::vector<std::string> chunks;  // fed one after the other
  std::vector<Expected> frames;
  std::size_t skipped;
};

// The frames the parser reports, with their bytes copied out.
struct Collected {
  Kind kind;
  std::size_t offset;
  Bytes raw;
};

FrameParser::Sink collect_into(std::vector<Collected>& out) {
  return [&out](const ParsedFrame& f) {
    out.push_back({f.kind, f.offset, Bytes(f.raw.begin(), f.raw.end())});
  };
}

std::vector<Expected> feed_all(FrameParser& parser, const std::vector<std::string>& chunks) {
  std::vector<Collected> frames;
  for (const std::string& chunk : chunks) parser.feed(hex(chunk), collect_into(frames));
  std::vector<Expected> got;
  got.reserve(frames.size());
  for (const Collected& f : frames) got.push_back({f.kind, hex_bytes(f.raw)});
  return got;
}

bool operator==(const Expected& a, const Expected& b) { return a.kind == b.kind && a.raw == b.raw; }

void PrintTo(const Expected& e, std::ostream* os) {
  *os << (e.kind == Kind::Good          ? "good "
          : e.kind == Kind::BadChecksum ? "bad "
                                        : "abandoned ")
      << e.raw;
}

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class FrameParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FrameParserCases, FindsEveryFrame) {
  const ParseCase& c = GetParam();
  FrameParser parser;
  EXPECT_EQ(feed_all(parser, c.chunks), c.frames);
  EXPECT_EQ(parser.skipped_bytes(), c.skipped);
  EXPECT_FALSE(parser.has_partial());
}

const char* const ROCK = "AA 01 00 01";
const char* const DIRECT_130 = "AA F0 08 5A 5A 82 5A 5A 5A 5A 5A 20";
// 64 payload bytes, as many as the board takes.
const std::string LONGEST = hex_bytes(build_frame(0x10, Bytes(MAX_FRAME_PAYLOAD, 0x00)));

INSTANTIATE_TEST_SUITE_P(
    Stream, FrameParserCases,
    ::testing::Values(
        ParseCase{"whole_frame", {ROCK}, {{Kind::Good, ROCK}}, 0},
        ParseCase{"noise_ahead", {"00 BB 55", ROCK}, {{Kind::Good, ROCK}}, 3},
        ParseCase{"byte_by_byte",
                  {"AA", "F0", "08", "5A 5A 82", "5A 5A 5A 5A 5A", "20"},
                  {{Kind::Good, DIRECT_130}},
                  0},
        ParseCase{"two_in_one_read",
                  {"AA 01 00 01 AA F1 01 02 F2"},
                  {{Kind::Good, ROCK}, {Kind::Good, "AA F1 01 02 F2"}},
                  0},
        // An angle of 170 is the byte 0xAA inside a payload.
        ParseCase{"header_value_in_payload",
                  {"AA F0 08 AA 5A 5A 5A 5A 5A 5A 5A 08"},
                  {{Kind::Good, "AA F0 08 AA 5A 5A 5A 5A 5A 5A 5A 08"}},
                  0},
        ParseCase{"bad_checksum_then_good",
                  {"AA 01 00 02", ROCK},
                  {{Kind::BadChecksum, "AA 01 00 02"}, {Kind::Good, ROCK}},
                  3},
        // The bad frame's length byte swallowed a whole good frame: resuming
        // after its header finds it.
        ParseCase{"good_frame_inside_bad_one",
                  {"AA 07 04 AA 01 00 01 00"},
                  {{Kind::BadChecksum, "AA 07 04 AA 01 00 01 00"}, {Kind::Good, ROCK}},
                  3},
        ParseCase{"unknown_id_is_still_a_frame", {"AA 0B 00 0B"}, {{Kind::Good, "AA 0B 00 0B"}}, 0},
        // A length beyond the board's buffer holds nothing up: its header is
        // noise, and a flood of 0xAA is all noise.
        ParseCase{"length_beyond_the_buffer", {"AA F0 41", ROCK}, {{Kind::Good, ROCK}}, 3},
        // The last header of the flood takes the good frame's header as its id.
        ParseCase{"header_flood",
                  {"AA AA AA AA AA AA", ROCK},
                  {{Kind::BadChecksum, "AA AA 01 00 01"}, {Kind::Good, ROCK}},
                  5},
        ParseCase{"longest_payload", {LONGEST}, {{Kind::Good, LONGEST}}, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.name); });

TEST(FrameParser, AbandonedFramesGiveBackTheFrameBehindThem) {
  FrameParser parser;
  std::vector<Collected> frames;
  // "AA F0" and "AA F1" are noise whose next bytes claim 32 payload bytes.
  parser.feed(hex("AA F0 20 AA F1 20 AA 01 00 01"), collect_into(frames));
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(parser.has_partial());

  parser.abandon_partial(collect_into(frames));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].kind, Kind::Abandoned);
  EXPECT_EQ(hex_bytes(frames[0].raw), "AA F0 20 AA F1 20 AA 01 00 01");
  EXPECT_EQ(frames[1].kind, Kind::Abandoned);
  EXPECT_EQ(hex_bytes(frames[1].raw), "AA F1 20 AA 01 00 01");
  EXPECT_EQ(frames[2].kind, Kind::Good);
  EXPECT_EQ(frames[2].offset, 6u);
  EXPECT_EQ(hex_bytes(frames[2].raw), ROCK);
  EXPECT_FALSE(parser.has_partial());
}

// Valid frames with random payloads (0xAA included), each behind random
// garbage that is often a header with a bogus length, fed in random pieces:
// every valid frame must come out, in order, once the stalls are given up.
TEST(FrameParser, NoValidFrameIsLostBehindGarbage) {
  std::mt19937 rng(2024);
  auto below = [&rng](std::uint32_t n) { return static_cast<std::uint8_t>(rng() % n); };
  struct Sent {
    std::size_t offset;
    Bytes frame;
  };
  Bytes stream;
  std::vector<Sent> sent;
  for (int i = 0; i < 300; ++i) {
    const std::size_t garbage = below(6);
    for (std::size_t g = 0; g < garbage; ++g)
      stream.push_back(below(3) == 0 ? FRAME_HEADER : below(255));
    Bytes payload(below(9));
    for (auto& b : payload) b = below(3) == 0 ? FRAME_HEADER : below(255);
    sent.push_back({stream.size(), build_frame(below(255), payload)});
    stream.insert(stream.end(), sent.back().frame.begin(), sent.back().frame.end());
  }

  FrameParser parser;
  std::vector<Collected> frames;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t piece = std::min<std::size_t>(1 + below(16), stream.size() - at);
    parser.feed(ByteView(stream).subspan(at, piece), collect_into(frames));
    at += piece;
  }
  parser.abandon_partial(collect_into(frames));
  std::vector<Collected> good;
  std::copy_if(frames.begin(), frames.end(), std::back_inserter(good),
               [](const Collected& f) { return f.kind == Kind::Good; });

  // Garbage may pass its checksum by chance (1 in 256) and eat into the
  // frames under its length: no parser of this protocol can tell. Every
  // other sent frame must come out as itself.
  auto found = [&good](const Sent& s) {
    return std::any_of(good.begin(), good.end(), [&s](const Collected& f) {
      return f.offset == s.offset && f.raw == s.frame;
    });
  };
  auto overlapped_by_chance = [&good](const Sent& s) {
    return std::any_of(good.begin(), good.end(), [&s](const Collected& f) {
      return f.offset < s.offset && f.offset + f.raw.size() > s.offset;
    });
  };
  std::size_t lost_to_chance = 0;
  for (const Sent& s : sent) {
    if (found(s)) continue;
    EXPECT_TRUE(overlapped_by_chance(s)) << hex_bytes(s.frame) << " at " << s.offset << " lost";
    ++lost_to_chance;
  }
  EXPECT_LE(lost_to_chance, 10u);
}

}  // namespace
}  // namespace quenvaro
