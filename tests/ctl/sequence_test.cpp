// Sequence files: what a file plans, and every mistake named by file and
// line before anything is opened.
#include "ctl/sequence.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ctl/schedule.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::ctl::parse_sequence;
using quenvaro::ctl::Plan;
using quenvaro::ctl::schedule;
using quenvaro::ctl::SequenceError;

Plan plan_of(const std::string& text) {
  std::istringstream in(text);
  return parse_sequence(in, "moves.txt");
}

// "0 AA 01 00 01" per frame, "0 wait ok" per wait: the planned time in ms
// and the frame.
std::vector<std::string> timeline(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& p : schedule(plan_of(text), 5s)) {
    out.push_back(std::to_string(p.at.count()) + " " +
                  (p.frame ? quenvaro::hex_bytes(*p.frame) : p.note));
  }
  return out;
}

struct PlanCase {
  const char* text;
  std::vector<std::string> expected;
};

TEST(Sequence, PlansFramesAndTimes) {
  const std::vector<PlanCase> cases = {
      {"rock\n", {"0 AA 01 00 01"}},
      {"# a comment\n\n  paper   # after a command\n", {"0 AA 03 00 03"}},
      // Frames stay 10 ms apart; a sleep counts from the previous frame.
      {"nop\nnop\nsleep 250ms\nnop\n", {"0 AA 00 00 00", "10 AA 00 00 00", "260 AA 00 00 00"}},
      {"nop\nsleep 5ms\nnop\n", {"0 AA 00 00 00", "10 AA 00 00 00"}},
      {"nop\nsleep 100ms\nsleep 0.1s\nnop\n", {"0 AA 00 00 00", "200 AA 00 00 00"}},
      {"rock\nwait done\nsleep 1s\nstop\n",
       {"0 AA 01 00 01", "0 wait done, up to 5 s", "1000 AA FF 00 FF"}},
      {"rock\nwait ok 2s\n", {"0 AA 01 00 01", "0 wait ok, up to 2 s"}},
      {"loop 2\nnop\nloop 2\nstop\nend\nend\n",
       {"0 AA 00 00 00", "10 AA FF 00 FF", "20 AA FF 00 FF", "30 AA 00 00 00", "40 AA FF 00 FF",
        "50 AA FF 00 FF"}},
      // The angles carry from line to line and through a loop: the second
      // pass starts from where the first left the ring finger.
      {"angles 10 20 30 40 50 60 70 80\nloop 2\nfinger index --bend 10\nfinger ring --swing 100\n"
       "end\n",
       {"0 AA F0 08 0A 14 1E 28 32 3C 46 50 C8", "10 AA F0 08 64 50 1E 28 32 3C 46 50 E2",
        "20 AA F0 08 64 50 1E 28 64 64 46 50 EC", "30 AA F0 08 64 50 1E 28 64 64 46 50 EC",
        "40 AA F0 08 64 50 1E 28 64 64 46 50 EC"}},
  };
  for (const auto& c : cases) EXPECT_EQ(timeline(c.text), c.expected) << c.text;
}

struct MistakeCase {
  const char* text;
  const char* start;  // of the message
};

TEST(Sequence, MistakesNameTheFileAndLine) {
  const std::vector<MistakeCase> cases = {
      {"rock\nwave\n", "moves.txt:2: "},
      {"rock\n\n# x\nangles 1 2 3\n", "moves.txt:4: "},
      {"finger index --bend 99\n", "moves.txt:1: --bend"},
      {"sleep\n", "moves.txt:1: sleep takes one time"},
      {"sleep 250\n", "moves.txt:1: not a time: 250"},
      {"wait\n", "moves.txt:1: say wait ok or wait done"},
      {"wait soon\n", "moves.txt:1: say wait ok or wait done"},
      {"wait done 5\n", "moves.txt:1: not a time: 5"},
      {"loop\n", "moves.txt:1: loop takes one count"},
      {"loop 0\nend\n", "moves.txt:1: not a loop count: 0"},
      {"loop x\nend\n", "moves.txt:1: not a loop count: x"},
      {"rock\nend\n", "moves.txt:2: end without its loop"},
      {"loop 2\nrock\nloop 3\nend\n", "moves.txt:1: loop without its end"},
      {"loop 1000\nloop 1001\nnop\nend\nend\n", "moves.txt:1: more than 1000000 steps"},
  };
  for (const auto& c : cases) {
    try {
      plan_of(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SequenceError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.start, 0), 0u) << e.what();
    }
  }
}

}  // namespace
