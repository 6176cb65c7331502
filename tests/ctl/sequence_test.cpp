// Sequence files: what a file plans, and every mistake named by file and
// line before anything is opened, whatever the file holds.
#include "ctl/sequence.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/schedule.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using quenvaro::ctl::MAX_INCLUDE_DEPTH;
using quenvaro::ctl::MoveStep;
using quenvaro::ctl::parse_sequence;
using quenvaro::ctl::Plan;
using quenvaro::ctl::read_sequence_file;
using quenvaro::ctl::schedule;
using quenvaro::ctl::SendStep;
using quenvaro::ctl::SequenceError;
using quenvaro::testing::TempDir;

// Parses the text from memory under the name moves.txt, so every source line and every error
// message in these tests names moves.txt and no file is opened.
Plan plan_of(const std::string& text) {
  std::istringstream in(text);
  return parse_sequence(in, "moves.txt");
}

// "0 AA 01 00 01" per frame, "0 wait ok" per wait: the planned time in ms
// and the frame.
std::vector<std::string> timeline(const std::string& text) {
  // Each planned entry becomes "TIME REST": the hex of its frame when it has one, otherwise its
  // note, as with waits.
  std::vector<std::string> out;
  // The 5 s passed to schedule is the limit a wait gets when its line names none: "wait done"
  // shows "up to 5 s" while "wait ok 2s" shows "up to 2 s".
  for (const auto& p : schedule(plan_of(text), 5s)) {
    out.push_back(std::to_string(p.at.count()) + " " +
                  (p.frame ? quenvaro::hex_bytes(*p.frame) : p.note));
  }
  return out;
}

// Joins the eight angles with single spaces and no leading or trailing space, e.g. {10, 20, 30,
// 40, 50, 60, 70, 80} gives "10 20 30 40 50 60 70 80", the form the move lines below expect.
std::string angles_text(const quenvaro::session::JointAngles& angles) {
  std::string text;
  for (const int a : angles) text += (text.empty() ? "" : " ") + std::to_string(a);
  return text;
}

// "FILE:LINE AA 01 00 01" per frame, "FILE:LINE move FROM > TO 800ms smooth"
// per move; other steps by their kind.
std::vector<std::string> steps_of(const Plan& plan) {
  // Only sends and moves are spelled out; each is prefixed by where(), which gives the step's
  // FILE:LINE, so the tests can check which line of which file a step came from.
  std::vector<std::string> out;
  for (const auto& step : plan.steps) {
    if (const auto* send = std::get_if<SendStep>(&step)) {
      out.push_back(where(plan, send->source) + " " +
                    quenvaro::hex_bytes(quenvaro::build_frame(send->id, send->payload)));
    } else if (const auto* move = std::get_if<MoveStep>(&step)) {
      out.push_back(
          where(plan, move->source) + " move " + angles_text(move->from) + " > " +
          angles_text(move->to) + " " + std::to_string(move->duration.count()) + "ms " +
          (move->profile == quenvaro::session::MoveProfile::Smooth ? "smooth" : "linear"));
    } else {
      // Sleeps, waits and any other kind collapse to one word, so the expected lists below hold
      // sends and moves only.
      out.emplace_back("other");
    }
  }
  return out;
}

// Concatenates the line `times` times; zero or fewer gives an empty string.
std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

struct PlanCase {
  std::string text;
  std::vector<std::string> expected;
};

TEST(Sequence, PlansFramesAndTimes) {
  const std::vector<PlanCase> cases = {
      {"rock\n", {"0 AA 01 00 01"}},
      {"# a comment\n\n  paper   # after a command\n", {"0 AA 03 00 03"}},
      // A byte order mark before the first line, and a last line without its end.
      {"\xEF\xBB\xBFrock\npaper", {"0 AA 01 00 01", "10 AA 03 00 03"}},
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
      // Nesting as deep as the file likes costs no stack, in the parse nor
      // in tearing it down.
      {repeated("loop 1\n", 60'000) + "nop\n" + repeated("end\n", 60'000), {"0 AA 00 00 00"}},
  };
  // The text is cut to 80 bytes in the failure message because some cases run to hundreds of
  // thousands of bytes.
  for (const auto& c : cases) EXPECT_EQ(timeline(c.text), c.expected) << c.text.substr(0, 80);
}

TEST(Sequence, PosesAndMovesGoFromTheAnglesCarried) {
  const Plan plan = plan_of(
      "pose grip 10 20 30 40 50 60 70 80\n"
      "move grip over 800ms\n"
      "rock\n"
      "move 90 90 90 90 90 90 90 0 over 1s linear\n"
      "angles grip\n"
      "finger index --bend 10\n"
      "loop 2\n"
      "move 0 0 0 0 0 0 0 0 over 0ms smooth\n"
      "move grip over 10ms\n"
      "end\n");
  const std::vector<std::string> expected = {
      "moves.txt:2 move 90 90 90 90 90 90 90 90 > 10 20 30 40 50 60 70 80 800ms smooth",
      "moves.txt:3 AA 01 00 01",
      // After a gesture the move starts where the last angles left the hand.
      "moves.txt:4 move 10 20 30 40 50 60 70 80 > 90 90 90 90 90 90 90 0 1000ms linear",
      "moves.txt:5 AA F0 08 0A 14 1E 28 32 3C 46 50 C8",
      "moves.txt:6 AA F0 08 64 50 1E 28 32 3C 46 50 E2",
      "moves.txt:8 move 100 80 30 40 50 60 70 80 > 0 0 0 0 0 0 0 0 0ms smooth",
      "moves.txt:9 move 0 0 0 0 0 0 0 0 > 10 20 30 40 50 60 70 80 10ms smooth",
      "moves.txt:8 move 10 20 30 40 50 60 70 80 > 0 0 0 0 0 0 0 0 0ms smooth",
      "moves.txt:9 move 0 0 0 0 0 0 0 0 > 10 20 30 40 50 60 70 80 10ms smooth",
  };
  EXPECT_EQ(steps_of(plan), expected);
  // A plan parsed from a stream lists just the name it was given.
  EXPECT_EQ(plan.files, std::vector<std::string>{"moves.txt"});
}

struct MistakeCase {
  std::string text;
  std::string start;  // of the message
};

TEST(Sequence, MistakesNameTheFileAndLine) {
  // Starts with a space, so "pose grip" + nineties is a name and exactly eight angles.
  const std::string nineties = " 90 90 90 90 90 90 90 90";
  const std::vector<MistakeCase> cases = {
      {"rock\nwave\n", "moves.txt:2: unknown command 'wave'"},
      {"\xEF\xBB\xBFwave\n", "moves.txt:1: unknown command 'wave'"},
      // What comes from the file is shown on one line, long words shortened.
      {"wa\x01ve\x1B[2J\n", "moves.txt:1: unknown command 'wa\\x01ve\\e[2J'"},
      {std::string(100, 'w') + "\n",
       "moves.txt:1: unknown command '" + std::string(40, 'w') + "…'"},
      {"sleep " + std::string(100, '9') + "\n",
       "moves.txt:1: not a time: '" + std::string(40, '9') + "…'"},
      {"rock\n\n# x\nangles 1 2 3\n", "moves.txt:4: "},
      {"finger index --bend 99\n", "moves.txt:1: --bend"},
      {"sleep\n", "moves.txt:1: sleep takes one time"},
      {"sleep 250\n", "moves.txt:1: not a time: '250'"},
      {"wait\n", "moves.txt:1: say wait ok or wait done"},
      {"wait soon\n", "moves.txt:1: say wait ok or wait done"},
      {"wait done 5\n", "moves.txt:1: not a time: '5'"},
      {"loop\n", "moves.txt:1: loop takes one count"},
      {"loop 0\nend\n", "moves.txt:1: not a loop count: '0'"},
      {"loop x\nend\n", "moves.txt:1: not a loop count: 'x'"},
      {"rock\nend\n", "moves.txt:2: end without its loop"},
      {"loop 2\nrock\nloop 3\nend\n", "moves.txt:1: loop without its end"},
      {std::string(70'000, '#') + "\n", "moves.txt:1: the line is longer than 65536 bytes"},
      // The work limit: steps, and every loop pass, around nothing too.
      {"loop 1000\nloop 1001\nnop\nend\nend\n", "moves.txt:1: more than 1000000 steps"},
      {"loop 1000000\nloop 1000000\nend\nend\n", "moves.txt:1: more than 1000000 steps"},
      {"nop\nloop 1000000\nend\n", "moves.txt:2: more than 1000000 steps"},
      {"loop 1000000\n" + repeated("loop 1\n", 1000) + repeated("end\n", 1001),
       "moves.txt:1: more than 1000000 steps"},
      {"loop 500001\nmove" + nineties + " over 1s\nend\n", "moves.txt:1: more than 1000000 steps"},
      // Poses and moves.
      {"pose grip 1 2 3\n", "moves.txt:1: pose takes a name and eight angles"},
      {"pose grip" + nineties + " 90\n", "moves.txt:1: pose takes a name and eight angles"},
      {"pose 2grip" + nineties + "\n", "moves.txt:1: '2grip' is no name"},
      {"pose rock" + nineties + "\n", "moves.txt:1: 'rock' is a word of the language"},
      {"pose 石头" + nineties + "\n", "moves.txt:1: '石头' is a word of the language"},
      {"pose over" + nineties + "\n", "moves.txt:1: 'over' is a word of the language"},
      {"pose grip 90 90 90 90 90 90 90 181\n", "moves.txt:1: ANGLES: Value 181 not in range"},
      {"pose grip" + nineties + "\n\npose grip" + nineties + "\n",
       "moves.txt:3: pose 'grip' is already named at moves.txt:1"},
      {"angles grip\n", "moves.txt:1: no pose named 'grip'"},
      {"move grip over 1s\n", "moves.txt:1: no pose named 'grip'"},
      {"move" + nineties + "\n", "moves.txt:1: say move A0 ... A7 over TIME"},
      {"move 90 90 90 over 1s\n", "moves.txt:1: say move A0 ... A7 over TIME"},
      {"move" + nineties + " over\n", "moves.txt:1: say move A0 ... A7 over TIME"},
      {"move" + nineties + " over 1s smooth now\n", "moves.txt:1: say move A0 ... A7 over TIME"},
      {"move" + nineties + " over 1s fast\n",
       "moves.txt:1: a move is smooth or linear, not 'fast'"},
      {"move" + nineties + " over 1\n", "moves.txt:1: not a time: '1'"},
      {"move 90 90 90 90 90 90 90 -1 over 1s\n", "moves.txt:1: ANGLES: Value -1 not in range"},
      {"move 90 over 1s\n", "moves.txt:1: not a pose's name: '90'"},
      {"include\n", "moves.txt:1: include takes one file"},
  };
  // Each text must be refused; ADD_FAILURE records an accepted one without ending the loop, so
  // every case is tried.
  for (const auto& c : cases) {
    try {
      plan_of(c.text);
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 80);
    } catch (const SequenceError& e) {
      // rfind with position 0 finds the start only at the beginning: a prefix match, so messages
      // may carry more detail after it, as the "--bend" and "moves.txt:4: " cases rely on.
      EXPECT_EQ(std::string(e.what()).rfind(c.start, 0), 0u) << e.what();
    }
  }
  // CLI11 would list every word of a long line: the reason is cut short.
  try {
    // A known command with 5000 stray arguments: the message must stay under 400 bytes and end
    // with the ellipsis that marks it cut.
    plan_of("rock" + repeated(" 1", 5000) + "\n");
    ADD_FAILURE() << "accepted";
  } catch (const SequenceError& e) {
    const std::string message = e.what();
    EXPECT_LT(message.size(), 400u) << message;
    EXPECT_TRUE(message.ends_with("…")) << message;
  }
}

class SequenceFiles : public ::testing::Test {
 protected:
  // Writes the file under the temporary directory, creating its parent directories first, and
  // returns the path as the name the reader will use in its messages.
  std::string file(const std::string& name, const std::string& text) {
    const auto path = dir_.path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
  }

  // Returns the SequenceError's message, or "accepted" when the file parses; any other exception
  // passes through to the test.
  std::string refusal(const std::string& path) {
    try {
      read_sequence_file(path);
    } catch (const SequenceError& e) {
      return e.what();
    }
    return "accepted";
  }

  TempDir dir_;
};

TEST_F(SequenceFiles, IncludesAreRelativeToTheIncludingFile) {
  const std::string main = file("seq/main.seq",
                                "include lib/poses.seq\n"
                                "move grip over 500ms\n"
                                "include lib/poses.seq\n");
  const std::string poses = file("seq/lib/poses.seq",
                                 "# shared\n"
                                 "include ../../hold.seq\n"
                                 "pose grip 10 20 30 40 50 60 70 80\n"
                                 "angles open_hand\n");
  // The expected name keeps the ".." parts: an include is named by joining its path to the
  // including file's directory, so hold.seq appears as seq/lib/../../hold.seq.
  const std::string hold = (dir_.path() / "seq/lib/../../hold.seq").string();
  file("hold.seq", "pose open_hand 0 0 0 0 0 0 0 0\nnop\n");
  // main includes poses twice; poses includes hold first, so hold's nop is the first step and its
  // pose open_hand is known before poses uses it.
  const Plan plan = read_sequence_file(main);
  // Read once each: the second include adds nothing and names nothing again.
  EXPECT_EQ(plan.files, (std::vector<std::string>{main, poses, hold}));
  // The move at main:2 starts from 0 0 ... 0 because poses:4 set the carried angles to open_hand,
  // and the second include of poses adds no second nop or angles step.
  EXPECT_EQ(steps_of(plan),
            (std::vector<std::string>{
                hold + ":2 AA 00 00 00", poses + ":4 AA F0 08 00 00 00 00 00 00 00 00 F8",
                main + ":2 move 0 0 0 0 0 0 0 0 > 10 20 30 40 50 60 70 80 500ms smooth"}));
}

TEST_F(SequenceFiles, UnreadableFilesCyclesAndDeepIncludesAreRefused) {
  // A file that includes itself, two files that include each other, and an include of a file that
  // does not exist.
  const std::string self = file("self.seq", "nop\ninclude self.seq\n");
  const std::string a = file("a.seq", "include b.seq\n");
  file("b.seq", "\n\ninclude a.seq\n");
  const std::string missing = file("missing.seq", "include nothere.seq\n");
  // A loop begins and ends in one file.
  const std::string opens = file("opens.seq", "loop 2\ninclude opens_only.seq\nend\n");
  // A loop opened in an included file and not closed there is refused, even though the including
  // file's own end follows the include.
  file("opens_only.seq", "nop\nloop 3\n");
  const std::string ends = file("ends.seq", "loop 2\ninclude ends_only.seq\nend\n");
  file("ends_only.seq", "nop\nend\n");
  // A chain of one file more than an include chain may hold.
  for (std::size_t i = 0; i <= MAX_INCLUDE_DEPTH; ++i) {
    file("chain" + std::to_string(i) + ".seq", "include chain" + std::to_string(i + 1) + ".seq\n");
  }
  file("chain" + std::to_string(MAX_INCLUDE_DEPTH) + ".seq", "nop\n");
  const std::string d = dir_.path().string() + "/";
  // The refusal comes while reading chain(N-1): chain0 to chain(N-1) are already N files, and
  // including chainN would nest one more.
  const std::string deepest = d + "chain" + std::to_string(MAX_INCLUDE_DEPTH - 1) + ".seq";

  // A cycle is named at the include line that closes it, with the file that is still being read.
  EXPECT_EQ(refusal(self), self + ":2: include self.seq: a cycle, " + self + " is being read");
  EXPECT_EQ(refusal(a), d + "b.seq:3: include a.seq: a cycle, " + a + " is being read");
  EXPECT_EQ(refusal(missing),
            missing + ":1: include nothere.seq: cannot be read (No such file or directory)");
  // A missing top-level file has no line to name, so its message has none.
  EXPECT_EQ(refusal(d + "nothere.seq"),
            d + "nothere.seq: cannot be read (No such file or directory)");
  EXPECT_EQ(refusal(d), d + ":1: cannot be read (Is a directory)");
  EXPECT_EQ(refusal(opens), d + "opens_only.seq:2: loop without its end");
  EXPECT_EQ(refusal(ends), d + "ends_only.seq:2: end without its loop");
  // Starting from chain0 takes N+1 files, one more than the limit of 16 in the message.
  EXPECT_EQ(refusal(d + "chain0.seq"), deepest + ":1: include chain" +
                                           std::to_string(MAX_INCLUDE_DEPTH) +
                                           ".seq: includes nest deeper than 16 files");
  // Starting from chain1, the chain is exactly N files deep, the most allowed, and is accepted.
  EXPECT_EQ(refusal(d + "chain1.seq"), "accepted");
}

}  // namespace
