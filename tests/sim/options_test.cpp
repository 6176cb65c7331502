/*
 * Checks hand_sim's option parser against table-driven cases. Each OptionCase pairs an argument
 * list with a check run on the parsed SimOptions, and its name becomes the test's name. A value
 * may follow its flag after '=' or as the next argument. A fault flag given alone means a chance
 * of 1.0. A second test feeds argument lists the parser must refuse and expects
 * std::invalid_argument for each.
 */
#include "sim/io/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_util.h"

namespace quenvaro::sim {
namespace {

using namespace std::chrono_literals;

SimOptions parse(std::vector<std::string> args) { return parse_options(std::move(args)); }

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const SimOptions&)> check;
};

// Lets gtest show a case by its name in failure output instead of dumping the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, Parse) { GetParam().check(parse(GetParam().args)); }

INSTANTIATE_TEST_SUITE_P(
    HandSim, Options,
    ::testing::Values(OptionCase{"defaults",
                                 {},
                                 [](const SimOptions& o) {
                                   // With no arguments the simulator is windowed, drops nothing
                                   // and records nothing.
                                   EXPECT_FALSE(o.headless);
                                   EXPECT_EQ(o.faults.drop, 0.0);
                                   EXPECT_TRUE(o.record.empty());
                                 }},
                      OptionCase{"flag_alone_is_always",
                                 {"--headless", "--noise", "--split"},
                                 [](const SimOptions& o) {
                                   EXPECT_TRUE(o.headless);
                                   EXPECT_EQ(o.faults.noise, 1.0);
                                   EXPECT_EQ(o.faults.split, 1.0);
                                 }},
                      OptionCase{"chance_inline_and_after",
                                 {"--drop=0.25", "--corrupt", "0.5", "--delay"},
                                 [](const SimOptions& o) {
                                   // "--corrupt" followed by "0.5" takes the next argument as its
                                   // chance. "--delay" comes last with nothing after it, so it
                                   // counts as always.
                                   EXPECT_EQ(o.faults.drop, 0.25);
                                   EXPECT_EQ(o.faults.corrupt, 0.5);
                                   EXPECT_EQ(o.faults.delay, 1.0);
                                 }},
                      // A flag after a fault flag is not taken for its chance.
                      OptionCase{"fault_then_flag",
                                 {"--noise", "--seed", "9"},
                                 [](const SimOptions& o) {
                                   EXPECT_EQ(o.faults.noise, 1.0);
                                   EXPECT_EQ(o.seed, 9u);
                                 }},
                      OptionCase{"values",
                                 {"--seed=12", "--record", "/tmp/r.txt", "--split-gap", "15",
                                  "--delay-by=700", "--record-sent=/tmp/s.txt"},
                                 [](const SimOptions& o) {
                                   EXPECT_EQ(o.seed, 12u);
                                   EXPECT_EQ(o.record, "/tmp/r.txt");
                                   EXPECT_EQ(o.record_sent, "/tmp/s.txt");
                                   // Bare numbers are read as milliseconds: "15" becomes 15ms and
                                   // "=700" becomes 700ms.
                                   EXPECT_EQ(o.faults.split_gap, 15ms);
                                   EXPECT_EQ(o.faults.delay_by, 700ms);
                                 }},
                      OptionCase{"board_faults",
                                 {"--silent", "--hang-up-after", "250"},
                                 [](const SimOptions& o) {
                                   EXPECT_TRUE(o.silent);
                                   // The hang-up delay is read the same way: 250 becomes 250ms.
                                   EXPECT_EQ(o.hang_up_after, 250ms);
                                 }}),
    testing::CaseName());

TEST(Options, RejectsWhatItCannotUse) {
  // Each list is refused for a single reason: an unknown flag, a chance outside 0 to 1, a missing
  // or non-numeric value, an empty path, a negative gap, a value given to a plain flag, or a stray
  // word.
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"}, {"--noise=1.5"}, {"--drop=-0.1"},     {"--seed"},
      {"--seed", "x"},  {"--record="},   {"--split-gap=-3"},  {"--headless=1"},
      {"stray"},        {"--silent=no"}, {"--hang-up-after"},
  };
  for (const auto& args : bad) {
    // args[0] is streamed so that a failure names the list that got through.
    EXPECT_THROW(parse(args), std::invalid_argument) << args[0];
  }
}

}  // namespace
}  // namespace quenvaro::sim
