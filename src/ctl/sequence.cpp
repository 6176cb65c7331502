/*
 * Reads a sequence script, following its includes, into a Plan of steps. Checker turns each line
 * into words and appends operations to one flat list with loop starts and ends as markers,
 * counting the work of every loop so no plan passes MAX_PLAN_STEPS; errors become a SequenceError
 * naming file and line. unrolled then walks that list once, replaying loop bodies with a stack of
 * passes and carrying the command state and current angles along, so each move starts where the
 * step before it left the hand. Poses are named once across all files, and a file with an id is
 * read at most once.
 */
#include "ctl/sequence.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <variant>
#include <vector>

#include "ctl/command_words.h"
#include "ctl/sequence_lines.h"
#include "ctl/sequence_words.h"
#include "ports/port_name.h"

namespace quenvaro::ctl {

namespace {

// A check turns the files into one flat list of operations, loops marked at
// both ends, and unrolls it with a stack of passes: nothing nests as deep as
// the file does, neither in the parse nor in the list's destruction.
struct Frame {
  Command command;
  SourceLine source;
};
struct MoveTo {
  session::JointAngles to{};
  milliseconds duration{0};
  // A move from a script line is Smooth unless the line names a profile.
  session::MoveProfile profile = session::MoveProfile::Smooth;
  SourceLine source;
};
struct LoopStart {
  std::size_t count = 0;
};
struct LoopEnd {
  std::size_t start = 0;  // the index of its LoopStart
};
using Op = std::variant<Frame, SleepStep, WaitStep, MoveTo, LoopStart, LoopEnd>;

Words words_of(const std::string& line) {
  // Everything from the first '#' on is a comment; the rest splits on whitespace.
  std::istringstream in(line.substr(0, line.find('#')));
  Words words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Sums of work stop just past the limit, so they never overflow.
std::size_t plus(std::size_t a, std::size_t b) { return std::min(a + b, MAX_PLAN_STEPS + 1); }

// Every pass of a loop, and its body's work in each.
std::size_t loop_work(std::size_t count, std::size_t body) {
  // Each pass counts one plus its body, so three passes of a four-step body cost 15; the division
  // tests for a result past the limit without multiplying out an overflow.
  if (count > MAX_PLAN_STEPS / (body + 1)) return MAX_PLAN_STEPS + 1;
  return count * (body + 1);
}

std::string included_path(const std::string& including, const std::string& name) {
  const std::filesystem::path path(name);
  // A relative name is taken from the including file's directory; for standard input, whose path
  // is empty, that is the working directory.
  if (path.is_absolute()) return name;
  return (std::filesystem::path(including).parent_path() / path).string();
}

Plan unrolled(const std::vector<Op>& ops, std::vector<std::string> files) {
  Plan plan;
  plan.files = std::move(files);
  ControlState state;
  struct Pass {
    std::size_t start;
    std::size_t left;
  };
  std::vector<Pass> passes;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    if (const auto* start = std::get_if<LoopStart>(&op)) {
      passes.push_back({i, start->count});
    } else if (std::holds_alternative<LoopEnd>(op)) {
      // Jumping to the LoopStart lets the for loop's increment land on the body's first operation
      // for the next pass.
      if (--passes.back().left > 0) {
        i = passes.back().start;
      } else {
        passes.pop_back();
      }
    } else if (const auto* frame = std::get_if<Frame>(&op)) {
      // One control state is shared by all frames in unrolled order, so a command's step depends
      // on what was sent before it, pass by pass.
      SendStep send = command_step(frame->command, state);
      send.source = frame->source;
      plan.steps.emplace_back(std::move(send));
    } else if (const auto* move = std::get_if<MoveTo>(&op)) {
      plan.steps.emplace_back(
          MoveStep{state.angles, move->to, move->duration, move->profile, move->source});
      // The next move starts from this target.
      state.angles = move->to;
    } else if (const auto* sleep = std::get_if<SleepStep>(&op)) {
      plan.steps.emplace_back(*sleep);
    } else {
      plan.steps.emplace_back(std::get<WaitStep>(op));
    }
  }
  return plan;
}

class Checker {
 public:
  Plan check(SequenceLines& lines, const std::string& name, const std::string& path) {
    read(lines, name, path);
    return unrolled(ops_, std::move(files_));
  }

 private:
  struct OpenLoop {
    std::size_t start;  // in ops_
    std::size_t count;
    std::size_t line;
    std::size_t work = 0;  // of its body so far
  };
  struct Reading {
    std::string path;  // what its includes are relative to
    std::uint32_t file;
    std::optional<FileId> id;
    // Loops opened before this file began cannot be closed or left open by it.
    std::size_t loops;  // open when it began
    std::size_t line = 0;
  };
  struct Pose {
    session::JointAngles angles;
    SourceLine named;
  };

  void read(SequenceLines& lines, const std::string& name, const std::string& path) {
    files_.push_back(ports::printable_port_name(name));
    reading_.push_back(
        {path, static_cast<std::uint32_t>(files_.size() - 1), lines.id(), loops_.size()});
    if (const auto id = lines.id()) read_.insert(*id);
    std::string line;
    while (next(lines, line)) {
      const Words words = words_of(line);
      if (words.empty()) continue;
      try {
        take(words);
      } catch (const SequenceError&) {
        throw;
      } catch (const std::invalid_argument& e) {
        fail(reading_.back().line, e.what());
      }
    }
    // Every loop this file opened must end in the same file.
    if (loops_.size() > reading_.back().loops) fail(loops_.back().line, "loop without its end");
    reading_.pop_back();
  }

  bool next(SequenceLines& lines, std::string& line) {
    try {
      const bool more = lines.next(line);
      // The count is raised before the line is taken, so during take it is the number of the
      // current line.
      ++reading_.back().line;
      return more;
    } catch (const ReadError& e) {
      // The line that could not be read was not counted yet, hence one more.
      fail(reading_.back().line + 1, e.what());
    }
  }

  void take(const Words& words) {
    const std::string& word = words.front();
    if (word == "loop") {
      loops_.push_back({ops_.size(), loop_words(words), reading_.back().line});
      ops_.emplace_back(LoopStart{loops_.back().count});
    } else if (word == "end") {
      end_loop(words);
    } else if (word == "sleep") {
      add(sleep_words(words));
    } else if (word == "wait") {
      add(wait_words(words));
    } else if (word == "pose") {
      name_pose(pose_words(words));
    } else if (word == "move") {
      const MoveWords move = move_words(words);
      const auto* angles = std::get_if<session::JointAngles>(&move.target);
      // The target is either literal angles or the name of a pose, which must already be named
      // above.
      add(MoveTo{angles ? *angles : pose(std::get<std::string>(move.target)), move.duration,
                 move.profile, here()});
    } else if (word == "include") {
      include(include_words(words));
    } else if (word == "angles" && words.size() == 2 && is_name(words[1])) {
      add(Frame{AnglesCommand{pose(words[1])}, here()});
    } else {
      add(Frame{parse_command(words), here()});
    }
  }

  void end_loop(const Words& words) {
    if (words.size() != 1) throw std::invalid_argument("end takes nothing after it");
    if (loops_.size() == reading_.back().loops) throw std::invalid_argument("end without its loop");
    const OpenLoop loop = loops_.back();
    loops_.pop_back();
    ops_.emplace_back(LoopEnd{loop.start});
    // The loop's full cost is charged to the scope around it, so nested loops multiply.
    const std::size_t work = loop_work(loop.count, loop.work);
    if (work > MAX_PLAN_STEPS) fail(loop.line, too_much());
    count(work, loop.line);
  }

  // A step in the innermost loop open, or at the top.
  void add(Op op) {
    ops_.push_back(std::move(op));
    count(1, reading_.back().line);
  }

  void count(std::size_t work, std::size_t line) {
    // Work goes to the innermost open loop's body, or to the top-level sum when none is open.
    std::size_t& sum = loops_.empty() ? work_ : loops_.back().work;
    sum = plus(sum, work);
    if (sum > MAX_PLAN_STEPS) fail(line, too_much());
  }

  void name_pose(const PoseWords& pose) {
    // The first naming stays; a second one fails and says where the first one was.
    const auto [at, named] = poses_.try_emplace(pose.name, Pose{pose.angles, here()});
    if (!named) {
      throw std::invalid_argument("pose '" + shown_word(pose.name) + "' is already named at " +
                                  files_[at->second.named.file] + ":" +
                                  std::to_string(at->second.named.line));
    }
  }

  const session::JointAngles& pose(const std::string& name) const {
    const auto found = poses_.find(name);
    if (found == poses_.end()) {
      throw std::invalid_argument("no pose named '" + shown_word(name) + "' (name it first)");
    }
    return found->second.angles;
  }

  void include(const std::string& name) {
    const std::string shown = "include " + shown_word(name);
    // The depth counts every file in the chain, the top file included.
    if (reading_.size() >= MAX_INCLUDE_DEPTH) {
      throw std::invalid_argument(shown + ": includes nest deeper than " +
                                  std::to_string(MAX_INCLUDE_DEPTH) + " files");
    }
    const std::string path = included_path(reading_.back().path, name);
    std::unique_ptr<SequenceLines> lines;
    try {
      lines = SequenceLines::open(path);
    } catch (const ReadError& e) {
      throw std::invalid_argument(shown + ": " + e.what());
    }
    const auto id = lines->id();
    // A cycle is found only through file ids; a file without one is never matched.
    const auto in_chain = std::find_if(reading_.begin(), reading_.end(),
                                       [&](const Reading& r) { return id && r.id == id; });
    if (in_chain != reading_.end()) {
      throw std::invalid_argument(shown + ": a cycle, " + files_[in_chain->file] +
                                  " is being read");
    }
    // A file already read is skipped without error, so a shared include adds its steps only the
    // first time.
    if (id && read_.count(*id) != 0) return;  // read once: its poses are named already
    read(*lines, path, path);
  }

  SourceLine here() const {
    // Line numbers past the 32-bit range are clamped rather than wrapped.
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    return {reading_.back().file, static_cast<std::uint32_t>(std::min(reading_.back().line, most))};
  }

  static std::string too_much() {
    return "more than " + std::to_string(MAX_PLAN_STEPS) + " steps (each loop pass counts one)";
  }

  [[noreturn]] void fail(std::size_t line, const std::string& reason) const {
    // Loops never span files, so the line passed in always belongs to the file being read last.
    throw SequenceError(files_[reading_.back().file] + ":" + std::to_string(line) + ": " +
                        shown_text(reason, SHOWN_REASON_CHARS));
  }

  std::vector<Op> ops_;
  std::vector<OpenLoop> loops_;  // innermost last
  std::size_t work_ = 0;         // at the top, outside every loop
  std::map<std::string, Pose, std::less<>> poses_;
  std::vector<std::string> files_;  // as shown
  std::vector<Reading> reading_;    // the include chain, the file being read last
  std::set<FileId> read_;
};

}  // namespace

Plan read_sequence_file(const std::string& path) {
  // Standard input has no path, so its includes resolve against the working directory.
  if (path == "-") return Checker().check(*SequenceLines::standard_input(), "<stdin>", "");
  std::unique_ptr<SequenceLines> lines;
  try {
    lines = SequenceLines::open(path);
  } catch (const ReadError& e) {
    // A file that cannot be opened is reported with its name but no line.
    throw SequenceError(ports::printable_port_name(path) + ": " + e.what());
  }
  return Checker().check(*lines, path, path);
}

Plan parse_sequence(std::istream& in, const std::string& file_name) {
  SequenceLines lines(in);
  return Checker().check(lines, file_name, file_name);
}

}  // namespace quenvaro::ctl
