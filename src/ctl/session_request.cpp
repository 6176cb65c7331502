/*
 * Turns one JSON request line of a session into steps and settings, updating the session's state.
 * parse_request checks "cmd" against COMMAND_KEYS, rejects keys that command does not take, and
 * lays "wait" and "timeout" over the defaults. "pose" stores named angles and yields no step,
 * "move" builds a MoveStep from a stored pose or from angles, and every other command is rewritten
 * into the one-shot's words and run through parse_command, so both interfaces share one set of
 * checks. state.control follows where the requests take the hand, so each move starts from there.
 */
#include "ctl/session_request.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ctl/json_line.h"
#include "session/gesture_table.h"

namespace quenvaro::ctl {

namespace {

// Each command's own keys, beside "cmd", "wait" and "timeout".
const std::map<std::string, std::set<std::string>, std::less<>> COMMAND_KEYS = {
    {"gesture", {"name"}},
    {"angles", {"angles"}},
    {"finger", {"finger", "bend", "swing"}},
    {"side", {"side"}},
    {"stop", {}},
    {"repeat", {}},
    {"nop", {}},
    {"pose", {"name", "angles"}},
    {"move", {"angles", "pose", "over", "profile"}},
};

const std::map<std::string, session::MoveProfile, std::less<>> PROFILES = {
    {"smooth", session::MoveProfile::Smooth}, {"linear", session::MoveProfile::Linear}};

// "none" returns once the command is written, "ok" waits for its answer and "done" for its
// completion.
const std::map<std::string, Want, std::less<>> WAIT_WORDS = {
    {"none", Want::Written}, {"ok", Want::Answered}, {"done", Want::Done}};

// Names the held alternative for error messages; any value that is neither a string nor an integer
// is called an array.
const char* type_name(const JsonValue& value) {
  if (std::holds_alternative<std::string>(value)) return "a string";
  if (std::holds_alternative<std::int64_t>(value)) return "an integer";
  return "an array";
}

// An absent key gives nullptr and a present key of another type throws, so optional keys are
// tested and typed in one call.
template <typename T>
const T* get(const JsonObject& object, const std::string& key, const char* wanted) {
  const auto found = object.find(key);
  if (found == object.end()) return nullptr;
  const T* value = std::get_if<T>(&found->second);
  if (value == nullptr) {
    throw std::invalid_argument("\"" + key + "\" must be " + wanted + ", not " +
                                type_name(found->second));
  }
  return value;
}

const std::string& required_string(const JsonObject& object, const std::string& key) {
  const auto* value = get<std::string>(object, key, "a string");
  if (value == nullptr) throw std::invalid_argument("\"" + key + "\" is missing");
  return *value;
}

// A gesture matches by its label or by the name of the command it sends.
bool is_gesture(const std::string& name) {
  return std::any_of(session::GESTURES.begin(), session::GESTURES.end(),
                     [&name](const session::Gesture& g) {
                       return name == g.label || name == command_info(g.command)->name;
                     });
}

// Eight angles checked as the one-shot's `angles` checks them.
session::JointAngles angles_of(const JsonObject& object) {
  // Each integer is written back as a word, so [90, 45, ...] becomes "angles 90 45 ..." and
  // parse_command checks the count and range.
  const auto* angles = get<std::vector<std::int64_t>>(object, "angles", "an array of integers");
  if (angles == nullptr) throw std::invalid_argument("\"angles\" is missing");
  std::vector<std::string> words = {"angles"};
  for (const std::int64_t a : *angles) words.push_back(std::to_string(a));
  return std::get<AnglesCommand>(parse_command(words)).angles;
}

// A pose's name: one word that is not a command, as in a sequence file.
const std::string& pose_name(const JsonObject& object) {
  const std::string& name = required_string(object, "name");
  // Besides being one word, the name may not be a gesture, a command word or a command of this
  // protocol.
  if (name.empty() || name.find_first_of(" \t#") != std::string::npos || is_gesture(name) ||
      command_id(name) || COMMAND_KEYS.count(name) != 0) {
    throw std::invalid_argument("not a pose name: \"" + name + "\" (one word, not a command)");
  }
  return name;
}

MoveStep move_step(const JsonObject& object, const SessionState& state) {
  // The move starts from the current control angles, with a smooth profile unless "profile" says
  // otherwise.
  MoveStep move{state.control.angles, {}, {}, session::MoveProfile::Smooth, {}};
  const auto* pose = get<std::string>(object, "pose", "a string");
  // "angles" is tested by key alone, so even a wrongly typed "angles" conflicts with "pose".
  if (pose != nullptr && object.count("angles") != 0) {
    throw std::invalid_argument(R"(move takes "angles" or "pose", not both)");
  }
  if (pose != nullptr) {
    const auto found = state.poses.find(*pose);
    // A pose must have been stored by an earlier "pose" request in this session.
    if (found == state.poses.end()) throw std::invalid_argument("no pose " + *pose);
    move.to = found->second;
  } else {
    move.to = angles_of(object);
  }
  const std::string& over = required_string(object, "over");
  const auto duration = parse_duration(over);
  if (!duration) throw std::invalid_argument("not a time: " + over + " (say 800ms or 1.5s)");
  move.duration = *duration;
  if (const auto* profile = get<std::string>(object, "profile", "a string")) {
    const auto found = PROFILES.find(*profile);
    if (found == PROFILES.end()) {
      throw std::invalid_argument("profile is smooth or linear, not " + *profile);
    }
    move.profile = found->second;
  }
  return move;
}

// The command in the one-shot's words, so that CommandWords checks it.
std::vector<std::string> words_of(const std::string& cmd, const JsonObject& object) {
  // Example: {"cmd":"finger","finger":"1","bend":-30} becomes the words finger 1 --bend -30.
  if (cmd == "gesture") {
    const std::string& name = required_string(object, "name");
    if (!is_gesture(name)) throw std::invalid_argument("no gesture " + name);
    return {name};
  }
  if (cmd == "side") return {"side", required_string(object, "side")};
  if (cmd == "finger") {
    std::vector<std::string> words = {"finger", required_string(object, "finger")};
    for (const char* key : {"bend", "swing"}) {
      if (const auto* value = get<std::int64_t>(object, key, "an integer")) {
        words.insert(words.end(), {std::string("--") + key, std::to_string(*value)});
      }
    }
    return words;
  }
  // Commands without their own keys (stop, repeat, nop) are the single word of their name.
  return {cmd};
}

}  // namespace

SessionRequest parse_request(std::string_view line, SessionState& state,
                             const RunSettings& defaults) {
  const JsonObject object = parse_json_object(line);
  const std::string& cmd = required_string(object, "cmd");
  const auto keys = COMMAND_KEYS.find(cmd);
  if (keys == COMMAND_KEYS.end()) throw std::invalid_argument("no command " + cmd);
  for (const auto& [key, value] : object) {
    // Example: {"cmd":"stop","name":"x"} fails with stop takes no "name".
    if (key != "cmd" && key != "wait" && key != "timeout" && keys->second.count(key) == 0) {
      std::string reason = cmd;
      reason += " takes no \"" + key + "\"";
      throw std::invalid_argument(reason);
    }
  }
  // The defaults start the settings, so each request's wait and timeout apply to that request
  // only.
  SessionRequest request{{}, defaults};
  if (const auto* wait = get<std::string>(object, "wait", "a string")) {
    const auto want = WAIT_WORDS.find(*wait);
    if (want == WAIT_WORDS.end())
      throw std::invalid_argument("wait is none, ok or done, not " + *wait);
    request.settings.want = want->second;
  }
  if (const auto* timeout = get<std::string>(object, "timeout", "a string")) {
    const auto time = parse_duration(*timeout);
    if (!time) throw std::invalid_argument("not a time: " + *timeout + " (say 5s or 800ms)");
    request.settings.done_timeout = *time;
  }
  if (cmd == "pose") {
    // The angles are parsed before the name is checked, and the pose is stored only once both
    // succeed; a second pose with the same name replaces the first.
    const session::JointAngles angles = angles_of(object);
    state.poses.insert_or_assign(pose_name(object), angles);
    request.settings.want = Want::Written;  // nothing to wait for
    return request;
  }
  if (cmd == "move") {
    const MoveStep move = move_step(object, state);
    // The state changes only after move_step has returned, so a refused move leaves the angles as
    // they were.
    state.control.angles = move.to;
    request.steps.emplace_back(move);
    return request;
  }
  const Command command = cmd == "angles" ? Command(AnglesCommand{angles_of(object)})
                                          : parse_command(words_of(cmd, object));
  // command_step works on a copy, which replaces state.control only after it returns, so a throw
  // leaves the state unchanged.
  ControlState moved = state.control;
  request.steps.emplace_back(command_step(command, moved));
  state.control = moved;
  return request;
}

}  // namespace quenvaro::ctl
