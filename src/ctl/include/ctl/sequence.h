// hand_ctl's sequence files: one command a line in the words of the one-shot
// commands, and
//   sleep 250ms           the next frame that long after the previous one
//                         went on the wire (or after the sleep or wait that
//                         ended later); frames stay 10 ms apart whatever
//   wait ok|done [TIME]   until the last frame's status (or its 完成)
//   loop N ... end        the lines between, N times (nested loops too)
//   pose NAME A0 ... A7   names eight angles and sends nothing. NAME is
//                         letters (any script), digits, _ and -, starting
//                         with a letter or _, and no command or keyword; a
//                         pose is named before its use and once in a check
//                         (a second `pose` of the name is refused)
//   angles NAME           the pose's angles, one direct frame
//   move A0 ... A7 over TIME [smooth|linear]
//   move NAME over TIME [smooth|linear]
//                         from the angles carried to the target in TIME
//                         (smooth, the default, eases in and out; linear
//                         keeps one speed); the target carries on. A move
//                         after a gesture starts from the angles carried:
//                         the board's preset angles are unknown
//   include FILE          FILE's lines here, its poses and steps; FILE is
//                         relative to the including file's directory. A file
//                         is read once in a check (including it again adds
//                         nothing, so sequences can share a pose library;
//                         to repeat a file's steps, include it in a loop);
//                         an include of a file still being read, or past
//                         MAX_INCLUDE_DEPTH files, is refused
//   # comment             to the end of the line; blank lines are skipped
// A UTF-8 byte order mark before the first line is skipped. The joint angles
// and the fingers' bends and swings carry from line to line, through loops
// too, as in the console (all at their start values first). Everything is
// checked before the plan is made, in time and memory in proportion to the
// files (no recursion as deep as the file's nesting).
#pragma once

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>

#include "ctl/plan.h"

namespace quenvaro::ctl {

// The most work a check may come to, includes and all: every step the loops
// unroll to, and every loop pass once more (so that loops around nothing cost
// their passes too). A move is one step: its frames are made as it runs.
// A mistyped count is refused rather than fill memory or spin.
inline constexpr std::size_t MAX_PLAN_STEPS = 1'000'000;

// The most files an include chain may hold, the first one counted.
inline constexpr std::size_t MAX_INCLUDE_DEPTH = 16;

// The longest reason a SequenceError gives (a line may hold thousands of
// words that CLI11 would list).
inline constexpr std::size_t SHOWN_REASON_CHARS = 300;

// "FILE:LINE: reason", everything from a file in it printable.
class SequenceError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Reads the sequence in `path` ("-": standard input, named <stdin>) and the
// files it includes; throws SequenceError naming the first mistake with its
// file and line, or a file that cannot be read with the system's reason.
Plan read_sequence_file(const std::string& path);

// The same for a sequence at hand, named `file_name` (its includes relative
// to the directory of `file_name`).
Plan parse_sequence(std::istream& in, const std::string& file_name);

}  // namespace quenvaro::ctl
