// The rules behind the exit codes: what one command's record means for what
// the run waits for, and the one table of codes.
#include "ctl/verdict.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ctl/exit_codes.h"
#include "ctl/options.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::ctl::judge;
using quenvaro::ctl::Verdict;
using quenvaro::ctl::Want;
using Sent = quenvaro::session::Session::Sent;
using Time = quenvaro::session::Session::Clock::time_point;

// Every record time and every "now" is an offset in ms from this point, an hour past the clock's
// zero.
const Time T0 = Time{} + 1h;

constexpr std::uint8_t ROCK = 0x01;  // reports a 完成

// A command's record, times in ms after T0; nothing: not (yet) happened.
Sent record(std::optional<int> written, std::optional<std::uint8_t> status = {},
            std::optional<int> answered = {}, std::optional<int> done = {},
            std::uint8_t id = ROCK) {
  // An absent offset becomes nullopt, so a record can stop at any stage. For example, record(0,
  // OK, 20) is written at T0 and answered OK at T0+20 ms, with no done.
  const auto at = [](std::optional<int> ms) -> std::optional<Time> {
    if (!ms) return std::nullopt;
    return T0 + std::chrono::milliseconds(*ms);
  };
  Sent s;
  s.id = id;
  s.written = at(written);
  s.status = status;
  s.answered = at(answered);
  s.done = at(done);
  return s;
}

// Never written but flagged discarded; judge counts it as Met even under Want::Done at 9000 ms.
Sent discarded() {
  Sent s = record({});
  s.discarded = true;
  return s;
}

constexpr std::uint8_t OK = quenvaro::STATUS_OK;

struct VerdictCase {
  const char* what;
  Sent sent;
  Want want;
  int now_ms;
  Verdict expected;
};

// The cases pin the limits. An answer must come before 500 ms: 499 is Pending, 500 is NoAnswer,
// and an answer at 501 is NoAnswer. Any status other than OK, named or not, is Refused, even under
// Done. Done must come before the 5 s given to judge: 4999 is Pending, 5000 is NotDone. With no
// done, id 0xF1 counts as Met while 0xF0 is NotDone.
TEST(Verdict, RulesForEachWait) {
  const std::vector<VerdictCase> cases = {
      {"queued", record({}), Want::Written, 5000, Verdict::Pending},
      {"written", record(0), Want::Written, 0, Verdict::Met},
      {"thrown away by a stop", discarded(), Want::Done, 9000, Verdict::Met},
      {"waiting, 499 ms", record(0), Want::Answered, 499, Verdict::Pending},
      {"no answer in 500 ms", record(0), Want::Answered, 500, Verdict::NoAnswer},
      {"answered", record(0, OK, 20), Want::Answered, 20, Verdict::Met},
      {"answered late", record(0, OK, 501), Want::Answered, 501, Verdict::NoAnswer},
      {"busy", record(0, quenvaro::STATUS_BUSY, 5), Want::Answered, 5, Verdict::Refused},
      {"bad parameter", record(0, quenvaro::STATUS_BAD_PARAM, 5), Want::Done, 5, Verdict::Refused},
      {"invalid", record(0, quenvaro::STATUS_INVALID, 5), Want::Answered, 5, Verdict::Refused},
      {"an unnamed status", record(0, 0x20, 5), Want::Answered, 5, Verdict::Refused},
      {"moving", record(0, OK, 5), Want::Done, 4999, Verdict::Pending},
      {"no 完成 in 5 s", record(0, OK, 5), Want::Done, 5000, Verdict::NotDone},
      {"done", record(0, OK, 5, 3000), Want::Done, 3000, Verdict::Met},
      {"done too late", record(0, OK, 5, 5001), Want::Done, 5001, Verdict::NotDone},
      {"side reports no 完成", record(0, OK, 5, {}, 0xF1), Want::Done, 9000, Verdict::Met},
      {"direct reports one", record(0, OK, 5, {}, 0xF0), Want::Done, 9000, Verdict::NotDone},
  };
  for (const auto& c : cases) {
    // The last argument is the limit for Done, here 5 s.
    EXPECT_EQ(judge(c.sent, c.want, T0 + std::chrono::milliseconds(c.now_ms), 5s), c.expected)
        << c.what;
  }
}

// Without a limit, judge keeps a Done wait Pending even an hour later, leaving the bound to the
// caller.
TEST(Verdict, WithoutItsOwnLimitADoneWaitsForTheCaller) {
  EXPECT_EQ(judge(record(0, quenvaro::STATUS_OK, 5), Want::Done, T0 + 1h), Verdict::Pending);
}
// Each exit code's number must be unique. The help must hold each as two spaces, the number, four
// spaces, then its meaning.
TEST(ExitCodes, OneDistinctCodeEachAndAllInTheHelp) {
  std::set<int> codes;
  const std::string help = quenvaro::ctl::usage();
  for (const auto& e : quenvaro::ctl::EXIT_CODES) {
    EXPECT_TRUE(codes.insert(quenvaro::ctl::code(e.code)).second) << e.meaning;
    EXPECT_NE(help.find("  " + std::to_string(quenvaro::ctl::code(e.code)) + "    " + e.meaning),
              std::string::npos)
        << e.meaning;
  }
  // Signal 2 gives 130, that is 128+2, the rule the help's "128+N" row describes.
  EXPECT_EQ(quenvaro::ctl::exit_after_signal(2), 130);
  EXPECT_NE(help.find("128+N"), std::string::npos);
}

}  // namespace
