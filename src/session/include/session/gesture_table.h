// The gestures as the operator knows them, in the console's button order:
// label and command. The order differs from the order of the command ids.
// Plain C++: the console's buttons and hand_ctl's words both come from here.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "protocol/protocol.h"

namespace quenvaro::session {

struct Gesture {
  const char* label;     // UTF-8
  std::uint8_t command;  // id of a gesture command
};

inline constexpr auto GESTURES = std::to_array<Gesture>({
    {"石头", CMD.at("rock")},
    {"剪刀", CMD.at("scissors")},
    {"布", CMD.at("paper")},
    {"真棒", CMD.at("thumbs_up")},
    {"OK", CMD.at("ok")},
    {"捏合", CMD.at("pinch")},
    {"张开", CMD.at("open")},
    {"握拳", CMD.at("close")},
    {"指向", CMD.at("index")},
    {"嘲讽1", CMD.at("taunt1")},
    {"嘲讽2", CMD.at("taunt2")},
});

// Every gesture of the command table has exactly one button.
constexpr bool one_button_per_gesture() {
  for (const CommandInfo& c : COMMANDS) {
    const auto buttons = std::count_if(GESTURES.begin(), GESTURES.end(),
                                       [&c](const Gesture& g) { return g.command == c.id; });
    if (buttons != (c.kind == CommandKind::Gesture ? 1 : 0)) return false;
  }
  return true;
}
static_assert(one_button_per_gesture(), "a gesture command lacks its button, or has two");

}  // namespace quenvaro::session
