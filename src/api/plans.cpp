/*
 * Builds the run engine's plans for each Hand call by feeding words to hand_ctl's parsers;
 * checked() turns their invalid_argument into Error(Usage). Each builder works on a copy or checks
 * first, and writes the carried angles or poses into `state` only once the plan is made. Moves
 * start from the carried angles and set them to the target, while sequences set them from their
 * last angle-setting step.
 */
#include "plans.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "ctl/command_words.h"
#include "ctl/sequence.h"

namespace quenvaro::api {

namespace {

// Runs `make`, a refusal of hand_ctl's parsers becoming Error(Usage).
template <typename Make>
auto checked(Make make) {
  try {
    return make();
  } catch (const std::invalid_argument& e) {
    throw Error(Errc::Usage, e.what());
  }
}

session::JointAngles checked_angles(const Angles& angles) {
  const ctl::Command command = checked([&] { return ctl::parse_command(angle_words(angles)); });
  // parse_command on angle words yields an AnglesCommand, so std::get finds it here, and any
  // refusal is hand_ctl's own.
  return std::get<ctl::AnglesCommand>(command).angles;
}

ctl::Plan one_move(const session::JointAngles& target, std::chrono::milliseconds duration,
                   Profile profile, ctl::SessionState& state) {
  // Zero is allowed; only a negative duration is refused.
  if (duration.count() < 0) throw Error(Errc::Usage, "a move takes no negative time");
  const auto how =
      profile == Profile::Linear ? session::MoveProfile::Linear : session::MoveProfile::Smooth;
  // The move runs from the carried angles, and state then takes the target, so the next move
  // starts where this one ends.
  ctl::Plan plan{{ctl::MoveStep{state.control.angles, target, duration, how, {}}}, {}};
  state.control.angles = target;
  return plan;
}

// Where a sequence left the angles: its last direct frame or move.
void carry_from(const ctl::Plan& plan, ctl::SessionState& state) {
  const auto sets_angles = [](const ctl::Step& step) {
    const auto* send = std::get_if<ctl::SendStep>(&step);
    return std::holds_alternative<ctl::MoveStep>(step) ||
           (send != nullptr && send->id == CMD.at("direct"));
  };
  const auto last = std::find_if(plan.steps.rbegin(), plan.steps.rend(), sets_angles);
  if (last == plan.steps.rend()) return;
  if (const auto* move = std::get_if<ctl::MoveStep>(&*last)) {
    state.control.angles = move->to;
  } else {
    const auto& payload = std::get<ctl::SendStep>(*last).payload;
    // A direct frame's payload begins with the angles; only as many values as state holds are
    // copied.
    std::copy_n(payload.begin(), state.control.angles.size(), state.control.angles.begin());
  }
}

}  // namespace

std::vector<std::string> angle_words(const Angles& angles) {
  std::vector<std::string> words{"angles"};
  for (const int a : angles) words.push_back(std::to_string(a));
  return words;
}

ctl::Plan command_plan(const std::vector<std::string>& words, ctl::SessionState& state,
                       bool gesture_only) {
  const ctl::Command command = checked([&] { return ctl::parse_command(words); });
  // command_step works on a copy, so a refused non-gesture leaves state unchanged; the copy is
  // committed only after the check passes.
  ctl::ControlState moved = state.control;
  ctl::SendStep step = ctl::command_step(command, moved);
  const CommandInfo* info = command_info(step.id);
  if (gesture_only && (info == nullptr || info->kind != CommandKind::Gesture)) {
    throw Error(Errc::Usage, "not a gesture: " + ctl::shown_word(words.front()));
  }
  state.control = moved;
  return {{std::move(step)}, {}};
}

ctl::Plan angles_plan(const Angles& angles, ctl::SessionState& state) {
  return command_plan(angle_words(angles), state);
}

ctl::Plan move_plan(const Angles& target, std::chrono::milliseconds duration, Profile profile,
                    ctl::SessionState& state) {
  return one_move(checked_angles(target), duration, profile, state);
}

ctl::Plan pose_move_plan(std::string_view pose, std::chrono::milliseconds duration, Profile profile,
                         ctl::SessionState& state) {
  const auto found = state.poses.find(pose);
  if (found == state.poses.end()) {
    throw Error(Errc::Usage, "no pose " + ctl::shown_word(pose));
  }
  return one_move(found->second, duration, profile, state);
}

void add_pose(std::string_view name, const Angles& angles, ctl::SessionState& state) {
  // An empty name or a command word is refused, so a pose cannot take a command's name; a
  // duplicate name replaces the earlier angles.
  if (name.empty() || ctl::is_command_word(name)) {
    throw Error(Errc::Usage, "not a pose name: \"" + ctl::shown_word(name) + "\"");
  }
  state.poses.insert_or_assign(std::string(name), checked_angles(angles));
}

ctl::Plan sequence_plan(std::string_view text, ctl::SessionState& state) {
  std::istringstream in{std::string(text)};
  // The whole sequence is parsed before carry_from touches state, so a refused line leaves state
  // as it was.
  ctl::Plan plan = checked([&] { return ctl::parse_sequence(in, "<sequence>"); });
  carry_from(plan, state);
  return plan;
}

ctl::Plan sequence_file_plan(const std::string& path, ctl::SessionState& state) {
  ctl::Plan plan = checked([&] { return ctl::read_sequence_file(path); });
  carry_from(plan, state);
  return plan;
}

}  // namespace quenvaro::api
