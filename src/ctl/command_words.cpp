/*
 * Turns a command's words into a Command by building one CLI11 subcommand per command on a
 * throwaway App, parsing, and reading back which subcommand parsed. command_step then folds an
 * angles or finger command into the carried ControlState and yields one direct frame. CommandWords
 * binds its fields to that App, so command() means something only after the App has parsed and
 * while it still lives. is_command_word builds the same subcommands once to learn their names, so
 * an unknown first word gets its own message before CLI11 sees it.
 */
#include "ctl/command_words.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

#include "cli/parse_and_refuse.h"
#include "ports/port_name.h"
#include "session/gesture_table.h"

namespace quenvaro::ctl {

namespace {

// The fingers by the tool's words, in finger order.
constexpr std::array<const char*, hand::FINGER_COUNT> FINGER_WORDS = {"index", "middle", "ring",
                                                                      "thumb"};

// The choices hold both the tool's words and each finger's label, so either spelling passes the
// IsMember check.
std::vector<std::string> finger_choices() {
  std::vector<std::string> choices(FINGER_WORDS.begin(), FINGER_WORDS.end());
  for (const hand::Finger& f : hand::FINGERS) choices.emplace_back(f.label);
  return choices;
}

// Returns the finger's position in finger order, matching either its tool word or its label at the
// same index.
int finger_index(const std::string& word) {
  for (int f = 0; f < hand::FINGER_COUNT; ++f) {
    const auto i = static_cast<std::size_t>(f);
    if (word == FINGER_WORDS.at(i) || word == hand::FINGERS.at(i).label) return f;
  }
  throw std::invalid_argument("no finger " + word);  // the parse's check stops it before
}

std::string range_text(int lo, int hi) { return std::to_string(lo) + ".." + std::to_string(hi); }

// CLI11 quotes the words it refuses as they came: a message shows them as
// shown_word does.
std::string with_words_shown(std::string message, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    const std::string shown = shown_word(word);
    // A word that shows as itself needs no replacing.
    if (shown == word) continue;
    // The search resumes past the inserted shown text, so a shown form that still contains the
    // word is not replaced again.
    for (auto at = message.find(word); at != std::string::npos;
         at = message.find(word, at + shown.size())) {
      message.replace(at, word.size(), shown);
    }
  }
  return message;
}

}  // namespace

CommandWords::CommandWords(CLI::App& app) {
  for (const session::Gesture& g : session::GESTURES) {
    const std::string name(command_info(g.command)->name);
    // Each gesture is reachable by its protocol command name and, through the alias, by its button
    // label.
    auto* sub = app.add_subcommand(name, std::string("gesture ") + g.label);
    sub->alias(g.label);
    plain_.emplace_back(sub, g.command);
  }
  for (const char* name : {"stop", "repeat", "nop"}) {
    // command_id is dereferenced unchecked, so these three names must be known commands.
    plain_.emplace_back(app.add_subcommand(name, name), *command_id(name));
  }
  side_cmd_ = app.add_subcommand("side", "the hand side");
  side_cmd_->add_option("SIDE", side_)->required()->check(CLI::IsMember({"right", "left"}));
  angles_cmd_ = app.add_subcommand("angles", "eight servo angles");
  angles_cmd_->add_option("ANGLES", angles_)
      ->required()
      ->expected(hand::SERVO_COUNT)
      ->check(CLI::Range(hand::ANGLE_MIN, hand::ANGLE_MAX));
  finger_cmd_ = app.add_subcommand("finger", "one finger's bend and swing");
  finger_cmd_->add_option("FINGER", finger_)->required()->check(CLI::IsMember(finger_choices()));
  finger_cmd_->add_option("--bend", bend_)
      ->check(CLI::Range(session::FLEX_MIN, session::FLEX_MAX))
      ->description("bend " + range_text(session::FLEX_MIN, session::FLEX_MAX));
  finger_cmd_->add_option("--swing", swing_)
      ->check(CLI::Range(session::BASE_MIN, session::BASE_MAX))
      ->description("swing " + range_text(session::BASE_MIN, session::BASE_MAX));
}

std::optional<Command> CommandWords::command() const {
  for (const auto& [sub, id] : plain_) {
    // Plain commands carry no payload; parse_command allows only one subcommand, so at most one of
    // these has parsed.
    if (sub->parsed()) return SendStep{id, {}, {}};
  }
  if (side_cmd_->parsed()) {
    const Side side = side_ == "left" ? Side::Left : Side::Right;
    // The side's enum value is the frame's single payload byte.
    return SendStep{CMD.at("set_side"), {static_cast<std::uint8_t>(side)}, {}};
  }
  if (angles_cmd_->parsed()) {
    AnglesCommand angles;
    std::copy(angles_.begin(), angles_.end(), angles.angles.begin());
    return angles;
  }
  if (finger_cmd_->parsed()) return FingerCommand{finger_index(finger_), bend_, swing_};
  return std::nullopt;
}

SendStep command_step(const Command& command, ControlState& state) {
  if (const auto* fixed = std::get_if<SendStep>(&command)) return *fixed;
  if (const auto* angles = std::get_if<AnglesCommand>(&command)) {
    state.angles = angles->angles;
  } else {
    // As the finger panel: the finger's two servos from its bend and swing,
    // the other six as they were.
    const auto& finger = std::get<FingerCommand>(command);
    const int f = finger.finger;
    const auto i = static_cast<std::size_t>(f);
    // A bend or swing that is not given keeps the finger's stored value, so `finger index --bend
    // 30` keeps its swing.
    if (finger.bend) state.flex.at(i) = *finger.bend;
    if (finger.swing) state.base.at(i) = *finger.swing;
    const hand::FingerJoints joints = session::mix_finger(state.base.at(i), state.flex.at(i));
    state.angles.at(static_cast<std::size_t>(hand::joint1_servo(f))) = joints.joint1;
    state.angles.at(static_cast<std::size_t>(hand::joint2_servo(f))) = joints.joint2;
  }
  // Both paths end in one direct frame of all eight angles, so a finger command resends the other
  // six unchanged.
  return SendStep{CMD.at("direct"), session::direct_payload(state.angles), {}};
}

Command parse_command(const std::vector<std::string>& words) {
  // An empty word list falls through to the parse, which refuses it because exactly one subcommand
  // is required.
  if (!words.empty() && !is_command_word(words.front())) {
    throw std::invalid_argument("unknown command '" + shown_word(words.front()) + "'");
  }
  CLI::App app("command");
  app.set_help_flag();
  app.require_subcommand(1, 1);
  const CommandWords commands(app);
  try {
    cli::parse(app, words);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(with_words_shown(e.what(), words));
  }
  // The dereference relies on the parse having demanded exactly one subcommand.
  return *commands.command();
}

bool is_command_word(std::string_view word) {
  // The subcommands' names and aliases, as the parse knows them.
  static const std::set<std::string, std::less<>> names = [] {
    CLI::App app("command");
    const CommandWords commands(app);
    const CLI::App& defined = app;
    std::set<std::string, std::less<>> all;
    for (const CLI::App* sub : defined.get_subcommands(std::function<bool(const CLI::App*)>())) {
      all.insert(sub->get_name());
      all.insert(sub->get_aliases().begin(), sub->get_aliases().end());
    }
    return all;
  }();
  return names.find(word) != names.end();
}

std::string shown_text(std::string_view text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that does not continue a UTF-8 sequence.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == chars) {
      return ports::printable_port_name(text.substr(0, i)) + "…";
    }
  }
  return ports::printable_port_name(text);
}

std::optional<std::chrono::milliseconds> parse_duration(std::string_view text) {
  // "ms" is tested first because every "ms" text also ends in "s".
  double scale = 0;
  if (text.ends_with("ms")) {
    scale = 1;
    text.remove_suffix(2);
  } else if (text.ends_with("s")) {
    scale = 1000;
    text.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  double value = -1;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // An hour is far more than any wait on this line needs.
  if (ec != std::errc() || ptr != end || !(value >= 0) || value * scale > 3'600'000) {
    return std::nullopt;
  }
  // Rounds to the nearest millisecond: "1.5s" gives 1500 ms, "0.4ms" gives 0 ms.
  return std::chrono::milliseconds(std::llround(value * scale));
}

}  // namespace quenvaro::ctl
