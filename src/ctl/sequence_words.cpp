/*
 * Turns the words of one sequence-file line into a step, with the keyword as words[0] and each
 * function checking its count and form. Each failure throws std::invalid_argument whose message
 * shows the expected form. Angles are checked by building an "angles" command and running it
 * through parse_command, so files and commands share one range check. Pose names must look like
 * identifiers and may not be keywords or command words.
 */
#include "ctl/sequence_words.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include "ctl/command_words.h"
#include "ctl/sequence.h"

namespace quenvaro::ctl {

namespace {

constexpr std::array<std::string_view, 10> KEYWORDS = {
    "sleep", "wait", "loop", "end", "pose", "move", "include", "over", "smooth", "linear"};

std::string in_quotes(std::string_view word) { return "'" + shown_word(word) + "'"; }

std::chrono::milliseconds duration_word(const std::string& word) {
  const auto time = parse_duration(word);
  if (!time) throw std::invalid_argument("not a time: " + in_quotes(word) + " (say 250ms or 1.5s)");
  return *time;
}

// Eight angles, checked by the same parse as the angles command.
session::JointAngles angles_of(Words::const_iterator begin, Words::const_iterator end) {
  Words words{"angles"};
  words.insert(words.end(), begin, end);
  return std::get<AnglesCommand>(parse_command(words)).angles;
}

// Bytes of 0x80 and above count as letters, so the bytes of multi-byte UTF-8 characters pass one
// by one.
bool is_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

}  // namespace

bool is_keyword(std::string_view word) {
  return std::find(KEYWORDS.begin(), KEYWORDS.end(), word) != KEYWORDS.end();
}

// Example: "grip-2" and "_a" are names; "2grip", "-grip" and "" are not.
bool is_name(std::string_view word) {
  if (word.empty() || !is_letter(static_cast<unsigned char>(word.front()))) return false;
  return std::all_of(word.begin(), word.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return is_letter(c) || (c >= '0' && c <= '9') || c == '-';
  });
}

SleepStep sleep_words(const Words& words) {
  if (words.size() != 2) throw std::invalid_argument("sleep takes one time: sleep 250ms");
  return SleepStep{duration_word(words[1])};
}

WaitStep wait_words(const Words& words) {
  if (words.size() < 2 || words.size() > 3 || (words[1] != "ok" && words[1] != "done")) {
    throw std::invalid_argument("say wait ok or wait done, with a time if wanted");
  }
  WaitStep wait{words[1] == "ok" ? Want::Answered : Want::Done, std::nullopt};
  if (words.size() == 3) wait.timeout = duration_word(words[2]);
  return wait;
}

// from_chars rejects a sign; "3x" stops at 'x' and fails the ptr check, "0" fails the zero check,
// and counts above MAX_PLAN_STEPS are refused.
std::size_t loop_words(const Words& words) {
  if (words.size() != 2) throw std::invalid_argument("loop takes one count: loop N");
  std::size_t n = 0;
  const std::string& w = words[1];
  const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
  if (ec != std::errc() || ptr != w.data() + w.size() || n == 0 || n > MAX_PLAN_STEPS) {
    throw std::invalid_argument("not a loop count: " + in_quotes(w));
  }
  return n;
}

PoseWords pose_words(const Words& words) {
  // One word for "pose", one for the name and one per joint angle.
  if (words.size() != 2 + session::JointAngles().size()) {
    throw std::invalid_argument("pose takes a name and eight angles: pose NAME A0 ... A7");
  }
  const std::string& name = words[1];
  if (!is_name(name)) {
    throw std::invalid_argument(in_quotes(name) +
                                " is no name: letters, digits, _ and -, starting with a letter");
  }
  if (is_keyword(name) || is_command_word(name)) {
    throw std::invalid_argument(in_quotes(name) + " is a word of the language, not a pose's name");
  }
  return {name, angles_of(words.begin() + 2, words.end())};
}

// Words before "over" (minus "move") are the target, either one pose name or one angle per joint;
// "after" counts "over", the time and an optional profile. Example: "move open over 500ms linear"
// puts over at index 2, so targets is 1 and after is 3.
MoveWords move_words(const Words& words) {
  const auto over = std::find(words.begin(), words.end(), "over");
  // If "over" were words[0], this wraps to the largest size_t, which is neither 1 nor the joint
  // count, so the check below still refuses it.
  const auto targets = static_cast<std::size_t>(over - words.begin()) - 1;
  const auto after = words.end() - over;
  if (over == words.end() || (targets != 1 && targets != session::JointAngles().size()) ||
      after < 2 || after > 3) {
    throw std::invalid_argument(
        "say move A0 ... A7 over TIME or move NAME over TIME, then smooth or linear if wanted");
  }
  MoveWords move;
  // Only the form of the name is checked here; nothing looks up whether such a pose was defined.
  if (targets == 1) {
    if (!is_name(words[1]))
      throw std::invalid_argument("not a pose's name: " + in_quotes(words[1]));
    move.target = words[1];
  } else {
    move.target = angles_of(words.begin() + 1, over);
  }
  move.duration = duration_word(over[1]);
  // Without a fourth word the profile keeps MoveWords' default.
  if (after == 3) {
    if (over[2] != "smooth" && over[2] != "linear") {
      throw std::invalid_argument("a move is smooth or linear, not " + in_quotes(over[2]));
    }
    move.profile =
        over[2] == "linear" ? session::MoveProfile::Linear : session::MoveProfile::Smooth;
  }
  return move;
}

// The returned reference points into words, so words must outlive its use.
const std::string& include_words(const Words& words) {
  if (words.size() != 2) throw std::invalid_argument("include takes one file: include poses.seq");
  return words[1];
}

}  // namespace quenvaro::ctl
