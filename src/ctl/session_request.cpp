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
    {"gesture", {"name"}}, {"angles", {"angles"}}, {"finger", {"finger", "bend", "swing"}},
    {"side", {"side"}},    {"stop", {}},           {"repeat", {}},
    {"nop", {}},
};

const std::map<std::string, Want, std::less<>> WAIT_WORDS = {
    {"none", Want::Written}, {"ok", Want::Answered}, {"done", Want::Done}};

const char* type_name(const JsonValue& value) {
  if (std::holds_alternative<std::string>(value)) return "a string";
  if (std::holds_alternative<std::int64_t>(value)) return "an integer";
  return "an array";
}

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

bool is_gesture(const std::string& name) {
  return std::any_of(session::GESTURES.begin(), session::GESTURES.end(),
                     [&name](const session::Gesture& g) {
                       return name == g.label || name == command_info(g.command)->name;
                     });
}

// The command in the one-shot's words, so that CommandWords checks it.
std::vector<std::string> words_of(const std::string& cmd, const JsonObject& object) {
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
  if (cmd == "angles") {
    const auto* angles = get<std::vector<std::int64_t>>(object, "angles", "an array of integers");
    if (angles == nullptr) throw std::invalid_argument("\"angles\" is missing");
    std::vector<std::string> words = {"angles"};
    for (const std::int64_t a : *angles) words.push_back(std::to_string(a));
    return words;
  }
  return {cmd};
}

}  // namespace

SessionRequest parse_request(std::string_view line, ControlState& state,
                             const RunSettings& defaults) {
  const JsonObject object = parse_json_object(line);
  const std::string& cmd = required_string(object, "cmd");
  const auto keys = COMMAND_KEYS.find(cmd);
  if (keys == COMMAND_KEYS.end()) throw std::invalid_argument("no command " + cmd);
  for (const auto& [key, value] : object) {
    if (key != "cmd" && key != "wait" && key != "timeout" && keys->second.count(key) == 0) {
      std::string reason = cmd;
      reason += " takes no \"" + key + "\"";
      throw std::invalid_argument(reason);
    }
  }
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
  const Command command = parse_command(words_of(cmd, object));
  ControlState moved = state;
  request.frame = command_step(command, moved);
  state = moved;
  return request;
}

}  // namespace quenvaro::ctl
