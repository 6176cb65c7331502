// The read step's rules on the virtual clock: what the board wrote and when,
// the moments the worker runs a read step, and what each step delivers.
#include "link/response_reader.h"

#include <gtest/gtest.h>

#include "support/scripted_port.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedPort;

struct Step {
  std::chrono::milliseconds at;  // since the script's start
  std::vector<Bytes> delivered;
};

struct ReadCase {
  const char* name;
  std::vector<ScriptedPort::Arrival> arrivals;
  std::vector<Step> steps;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

Bytes noise_then(std::size_t noise, const Bytes& response) {
  Bytes bytes(noise + response.size(), 0x5A);
  std::copy(response.begin(), response.end(), bytes.begin() + static_cast<std::ptrdiff_t>(noise));
  return bytes;
}

class ReadStep : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadStep, DeliversExactlyTheCompleteResponses) {
  ScriptedPort port(GetParam().arrivals);
  const Clock clock = [&port] { return port.now(); };
  for (const Step& step : GetParam().steps) {
    port.advance_to(step.at);
    EXPECT_EQ(read_responses(port, clock), step.delivered)
        << "step at " << step.at.count() << " ms";
  }
  EXPECT_TRUE(port.exhausted()) << "every byte was taken";
}

const Bytes A{0xBB, 0x02, 0x00, 0x02};
const Bytes B{0xBB, 0x01, 0x10, 0x11};

INSTANTIATE_TEST_SUITE_P(
    Table, ReadStep,
    ::testing::Values(
        ReadCase{"nothing_waiting", {{50ms, A}}, {{0ms, {}}, {50ms, {A}}}},
        ReadCase{"noise_ahead_dropped_in_one_step",
                 {{0ms, {0x00, 0x7F, 0xBB, 0x02, 0x00, 0x02}}},
                 {{0ms, {A}}}},
        ReadCase{"16_kb_of_noise_then_a_response", {{0ms, noise_then(16384, A)}}, {{0ms, {A}}}},
        ReadCase{"noise_only", {{0ms, {0x01, 0x02, 0xAA}}}, {{0ms, {}}}},
        ReadCase{"back_to_back_in_one_step",
                 {{0ms, {0xBB, 0x02, 0x00, 0x02, 0xBB, 0x01, 0x10, 0x11}}},
                 {{0ms, {A, B}}}},
        ReadCase{
            "in_pieces_within_100_ms", {{0ms, {0xBB}}, {50ms, {0x02, 0x00, 0x02}}}, {{0ms, {A}}}},
        ReadCase{
            "last_byte_just_in_time", {{0ms, {0xBB, 0x02, 0x00}}, {99ms, {0x02}}}, {{0ms, {A}}}},
        // The header and its two bytes are dropped; a later 0xBB starts afresh.
        ReadCase{"incomplete_then_whole",
                 {{0ms, {0xBB, 0x01, 0x00}}, {250ms, {0xBB, 0x01, 0x10, 0x11}}},
                 {{0ms, {}}, {250ms, {B}}}},
        // Late bytes of a dropped frame are stray bytes of the next step.
        ReadCase{"rest_too_late",
                 {{0ms, {0xBB, 0x02}}, {150ms, {0x00, 0x02, 0xBB, 0x01, 0x10, 0x11}}},
                 {{0ms, {}}, {150ms, {B}}}},
        ReadCase{"bad_checksum_still_delivered",
                 {{0ms, {0xBB, 0x01, 0x00, 0x02}}},
                 {{0ms, {{0xBB, 0x01, 0x00, 0x02}}}}},
        // A failing frame with a header inside that starts a passing one:
        // the bytes ahead of that header are noise.
        ReadCase{"stray_header_ahead_of_a_response",
                 {{0ms, {0xBB, 0xBB, 0x02, 0x00, 0x02}}},
                 {{0ms, {A}}}},
        ReadCase{"response_short_of_its_last_byte_then_a_whole_one",
                 {{0ms, {0xBB, 0x02, 0x00, 0xBB, 0x01, 0x10, 0x11}}},
                 {{0ms, {B}}}},
        ReadCase{"header_inside_a_failing_frame",
                 {{0ms, {0xBB, 0x01, 0xBB, 0x01, 0x10, 0x11}}},
                 {{0ms, {B}}}},
        ReadCase{"stray_header_then_a_response_in_pieces",
                 {{0ms, {0xBB}}, {20ms, {0xBB, 0x02}}, {60ms, {0x00, 0x02}}},
                 {{0ms, {A}}}},
        // A stray header ahead of a damaged response: the response's own
        // bytes are the failing frame shown.
        ReadCase{"header_inside_whose_frame_fails_as_well",
                 {{0ms, {0xBB, 0x01, 0xBB, 0x05, 0x00, 0x04}}},
                 {{0ms, {{0xBB, 0x05, 0x00, 0x04}}}}},
        // An inner header whose rest comes too late leaves the outer frame.
        ReadCase{"header_inside_whose_rest_comes_too_late",
                 {{0ms, {0xBB, 0xBB, 0x02, 0x00}}, {150ms, {0x02}}},
                 {{0ms, {{0xBB, 0xBB, 0x02, 0x00}}}, {150ms, {}}}},
        // What comes while a step completes a frame waits for the next step.
        ReadCase{"more_behind_a_completed_tail",
                 {{0ms, {0xBB, 0x02}}, {30ms, {0x00, 0x02, 0xBB, 0x01, 0x10, 0x11}}},
                 {{0ms, {A}}, {30ms, {B}}}}),
    [](const auto& test) { return std::string(test.param.name); });

// A reader that was not running while the rest of a frame came (a busy
// machine) finds it waiting when it runs again, however late that is.
TEST(ReadStepLate, TheRestThatCameWhileTheReaderWasNotRunningIsTaken) {
  ScriptedPort port({{0ms, {0xBB, 0x02}}, {50ms, {0x00, 0x02}}});
  int calls = 0;
  const Clock clock = [&] {
    if (++calls == 2) port.advance(150ms);  // put aside just after reading the header
    return port.now();
  };
  EXPECT_EQ(read_responses(port, clock), std::vector<Bytes>{A});
  EXPECT_TRUE(port.exhausted());
}

}  // namespace
}  // namespace quenvaro
