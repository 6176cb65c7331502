// The lines of the sequence language beside the commands, each from its
// words (the keyword first): sleep, wait, loop, pose, move and include.
// Each throws std::invalid_argument with the reason, the words in it as
// shown_word shows them.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ctl/plan.h"
#include "session/finger_mixing.h"
#include "session/move_profile.h"

namespace quenvaro::ctl {

using Words = std::vector<std::string>;

// The words that begin or shape a line of the language: no pose takes one
// as its name, nor a command's word.
bool is_keyword(std::string_view word);

// A name's shape: letters of any script, digits, '_' and '-', starting with
// a letter or '_'.
bool is_name(std::string_view word);

SleepStep sleep_words(const Words& words);
WaitStep wait_words(const Words& words);
// The count of `loop N`, 1 to MAX_PLAN_STEPS.
std::size_t loop_words(const Words& words);

// `pose NAME A0 ... A7`, the angles checked as `angles` checks them.
struct PoseWords {
  std::string name;
  session::JointAngles angles{};
};
PoseWords pose_words(const Words& words);

// `move A0 ... A7 over TIME [smooth|linear]` or `move NAME over TIME ...`.
struct MoveWords {
  std::variant<session::JointAngles, std::string> target;  // or a pose's name
  std::chrono::milliseconds duration{0};
  session::MoveProfile profile = session::MoveProfile::Smooth;
};
MoveWords move_words(const Words& words);

// The file of `include FILE`, as written.
const std::string& include_words(const Words& words);

}  // namespace quenvaro::ctl
