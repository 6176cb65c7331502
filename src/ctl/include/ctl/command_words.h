// The words of one command, the same on hand_ctl's command line and on a line
// of a sequence: every gesture by its command name or its button label,
// `side right|left`, `angles A0 ... A7`, `finger NAME --bend B --swing S`,
// `stop`, `repeat`, `nop`. Out-of-range values are refused by the parse,
// with CLI11's text naming the value; a word that names no command is
// "unknown command 'wave'".
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ctl/plan.h"
#include "session/finger_mixing.h"

namespace CLI {  // NOLINT(readability-identifier-naming): CLI11's own name
class App;
}

namespace quenvaro::ctl {

// What carries from one command to the next, as in the console: the joint
// angles and each finger's bend and swing, all at their start values first.
struct ControlState {
  session::JointAngles angles = session::CENTRED_ANGLES;
  std::array<int, hand::FINGER_COUNT> flex{};
  std::array<int, hand::FINGER_COUNT> base = session::CENTRED_SWINGS;
};

// A command as written, before the state it moves: a fixed frame, eight
// angles, or one finger's bend and swing (each kept from before if not given).
struct AnglesCommand {
  session::JointAngles angles{};
};
struct FingerCommand {
  int finger = 0;
  std::optional<int> bend;
  std::optional<int> swing;
};
using Command = std::variant<SendStep, AnglesCommand, FingerCommand>;

// The frame of `command`, with `state` moved on as the console's panels move
// theirs.
SendStep command_step(const Command& command, ControlState& state);

class CommandWords {
 public:
  // Adds one subcommand per command to `app`, which must outlive this.
  explicit CommandWords(CLI::App& app);
  CommandWords(const CommandWords&) = delete;
  CommandWords& operator=(const CommandWords&) = delete;

  // After `app` has parsed: the command chosen, or nothing when none was.
  std::optional<Command> command() const;

 private:
  std::vector<std::pair<CLI::App*, std::uint8_t>> plain_;  // gestures, stop, repeat, nop
  CLI::App* side_cmd_ = nullptr;
  CLI::App* angles_cmd_ = nullptr;
  CLI::App* finger_cmd_ = nullptr;
  std::string side_;
  std::vector<int> angles_;
  std::string finger_;
  std::optional<int> bend_;
  std::optional<int> swing_;
};

// One command from its words ("finger", "index", "--bend", "30"). Throws
// std::invalid_argument with the reason, the words in it as shown_word
// shows them.
Command parse_command(const std::vector<std::string>& words);

// Whether `word` names a command: a gesture's name or label, side, angles,
// finger, stop, repeat or nop.
bool is_command_word(std::string_view word);

// Text from a file or a request as a message shows it: one line of valid
// UTF-8 (control bytes escaped) and at most `chars` characters, a longer
// text cut there and ended with "…".
std::string shown_text(std::string_view text, std::size_t chars);

// A word as a message quotes it.
inline constexpr std::size_t SHOWN_WORD_CHARS = 40;
inline std::string shown_word(std::string_view word) { return shown_text(word, SHOWN_WORD_CHARS); }

// "250ms", "1.5s", "2s": a time of whole milliseconds; nothing for anything else.
std::optional<std::chrono::milliseconds> parse_duration(std::string_view text);

}  // namespace quenvaro::ctl
