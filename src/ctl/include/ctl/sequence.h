// hand_ctl's sequence files: one command a line in the words of the one-shot
// commands, and
//   sleep 250ms           the next frame that long after the previous one
//                         went on the wire (or after the sleep or wait that
//                         ended later); frames stay 10 ms apart whatever
//   wait ok|done [TIME]   until the last frame's status (or its 完成)
//   loop N ... end        the lines between, N times (nested loops too)
//   # comment             to the end of the line; blank lines are skipped
// The joint angles and the fingers' bends and swings carry from line to
// line, through loops too, as in the console (all at their start values
// first). The whole file is checked before the plan is made.
#pragma once

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>

#include "ctl/plan.h"

namespace quenvaro::ctl {

// The most steps a file may unroll to (loops included): a mistyped count
// is refused rather than fill memory.
inline constexpr std::size_t MAX_PLAN_STEPS = 1'000'000;

// "FILE:LINE: reason"
class SequenceError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Reads the whole sequence; throws SequenceError naming the first mistake
// with `file_name` and its line.
Plan parse_sequence(std::istream& in, const std::string& file_name);

}  // namespace quenvaro::ctl
