#include "sim/core/response_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "test_util.h"

namespace quenvaro::sim {
namespace {

using namespace std::chrono_literals;
using testing::hex;

const Bytes RESPONSE = hex("BB 01 00 01");

Bytes joined(const Delivery& d) {
  Bytes all;
  for (const Piece& p : d.pieces) all.insert(all.end(), p.bytes.begin(), p.bytes.end());
  return all;
}

struct FaultCase {
  const char* name;
  std::function<void(FaultSettings&)> enable;
  std::function<void(const Delivery&)> check;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class OneFault : public ::testing::TestWithParam<FaultCase> {};

// Many seeds, so that every random size and cut point is met.
TEST_P(OneFault, ShapesTheResponse) {
  FaultSettings settings;
  settings.split_gap = 40ms;
  settings.delay_by = 300ms;
  GetParam().enable(settings);
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    FaultScheduler scheduler(seed);
    SCOPED_TRACE(seed);
    const Delivery delivery = scheduler.plan(RESPONSE, settings);
    GetParam().check(delivery);
    // What the record of sent responses says is what went on the line.
    const Bytes all = joined(delivery);
    const Bytes expected_on_line = all.size() < 4 ? Bytes{} : Bytes(all.end() - 4, all.end());
    EXPECT_EQ(delivery.on_line, expected_on_line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OneFault,
    ::testing::Values(FaultCase{"none", [](FaultSettings&) {},
                                [](const Delivery& d) {
                                  ASSERT_EQ(d.pieces.size(), 1u);
                                  EXPECT_EQ(d.pieces[0].after, 0ms);
                                  EXPECT_EQ(d.pieces[0].bytes, RESPONSE);
                                }},
                      FaultCase{"drop", [](FaultSettings& f) { f.drop = 1; },
                                [](const Delivery& d) {
                                  EXPECT_TRUE(d.pieces.empty());
                                  EXPECT_TRUE(d.applied.drop);
                                }},
                      FaultCase{"noise", [](FaultSettings& f) { f.noise = 1; },
                                [](const Delivery& d) {
                                  const Bytes all = joined(d);
                                  ASSERT_GE(all.size(), 5u);
                                  ASSERT_LE(all.size(), 8u);
                                  const auto noise_end = all.end() - 4;
                                  EXPECT_EQ(Bytes(noise_end, all.end()), RESPONSE);
                                  // A stray header only where its 4 bytes run into the response.
                                  const auto header_may_stand =
                                      all.size() < 8 ? all.begin() : all.begin() + 1;
                                  EXPECT_EQ(std::find(all.begin(), header_may_stand, RESP_HEADER),
                                            header_may_stand);
                                }},
                      FaultCase{"corrupt", [](FaultSettings& f) { f.corrupt = 1; },
                                [](const Delivery& d) {
                                  const Bytes all = joined(d);
                                  ASSERT_EQ(all.size(), 4u);
                                  EXPECT_EQ(Bytes(all.begin(), all.begin() + 3),
                                            Bytes(RESPONSE.begin(), RESPONSE.begin() + 3));
                                  EXPECT_FALSE(response_valid(all));
                                }},
                      FaultCase{"split", [](FaultSettings& f) { f.split = 1; },
                                [](const Delivery& d) {
                                  ASSERT_EQ(d.pieces.size(), 2u);
                                  EXPECT_FALSE(d.pieces[0].bytes.empty());
                                  EXPECT_FALSE(d.pieces[1].bytes.empty());
                                  EXPECT_EQ(d.pieces[1].after - d.pieces[0].after, 40ms);
                                  EXPECT_EQ(joined(d), RESPONSE);
                                }},
                      FaultCase{"delay", [](FaultSettings& f) { f.delay = 1; },
                                [](const Delivery& d) {
                                  ASSERT_EQ(d.pieces.size(), 1u);
                                  EXPECT_EQ(d.pieces[0].after, 300ms);
                                  EXPECT_EQ(d.pieces[0].bytes, RESPONSE);
                                }}),
    testing::CaseName());

// Response frames as a reader finds them that, when the 4 bytes from a
// header fail the check and hold another header, looks again from that one,
// and otherwise takes them as a (damaged) frame (`resync`); or as one that
// takes every header's 4 bytes as a frame.
std::vector<Bytes> frames_in(const Bytes& line, bool resync) {
  std::vector<Bytes> frames;
  auto next = std::find(line.begin(), line.end(), RESP_HEADER);
  while (line.end() - next >= 4) {
    const Bytes frame(next, next + 4);
    const auto inner = std::find(next + 1, next + 4, RESP_HEADER);
    if (resync && !response_valid(frame) && inner != next + 4) {
      next = inner;
      continue;
    }
    frames.push_back(frame);
    next = std::find(next + 4, line.end(), RESP_HEADER);
  }
  return frames;
}

// Stray headers in the noise catch a reader that loses a response behind
// one, and never add a response of their own, nor does a damaged check byte
// pass for a header: also ahead of a response whose id and status would
// make "BB BB id status" pass the check.
TEST(FaultScheduler, NoiseHoldsStrayHeadersThatOnlyHideTheResponse) {
  for (const Bytes& response : {RESPONSE, response_frame(RESP_HEADER ^ STATUS_DONE, STATUS_DONE)}) {
    for (const double corrupt : {0.0, 1.0}) {
      SCOPED_TRACE(hex_bytes(response) + (corrupt > 0 ? ", corrupted" : ""));
      FaultSettings settings;
      settings.noise = 1;
      settings.corrupt = corrupt;
      int lost_by_the_plain_reader = 0;
      for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        FaultScheduler scheduler(seed);
        const Delivery delivery = scheduler.plan(response, settings);
        const Bytes line = joined(delivery);
        ASSERT_EQ(frames_in(line, true), std::vector<Bytes>{delivery.on_line}) << hex_bytes(line);
        if (frames_in(line, false) != std::vector<Bytes>{delivery.on_line}) {
          ++lost_by_the_plain_reader;
        }
      }
      EXPECT_GT(lost_by_the_plain_reader, 400);
    }
  }
}

TEST(FaultScheduler, SameSeedSameFaultsAndChanceIsHonoured) {
  FaultSettings settings;
  settings.drop = 0.25;
  FaultScheduler a(42), b(42);
  int dropped = 0;
  for (int i = 0; i < 2000; ++i) {
    const Delivery da = a.plan(RESPONSE, settings);
    ASSERT_EQ(da.applied.drop, b.plan(RESPONSE, settings).applied.drop) << i;
    dropped += da.applied.drop ? 1 : 0;
  }
  EXPECT_GT(dropped, 400);
  EXPECT_LT(dropped, 600);
}

TEST(Outbox, LateWriteHoldsBackTheOnesBehindIt) {
  const Outbox::TimePoint t0{};
  Outbox box;
  box.push(t0 + 300ms, hex("BB 01 00 01"));
  box.push(t0, hex("BB 02 00 02"));
  EXPECT_TRUE(box.take_due(t0 + 299ms).empty());
  EXPECT_EQ(hex_bytes(box.take_due(t0 + 300ms)), "BB 01 00 01 BB 02 00 02");
  EXPECT_TRUE(box.empty());
}

}  // namespace
}  // namespace quenvaro::sim
