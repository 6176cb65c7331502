// The gesture buttons in display order: label and command name. The order
// differs from the order of the command ids.
#pragma once

#include <array>

namespace quenvaro::console {

struct Gesture {
  const char* label;    // UTF-8
  const char* command;  // a name of CMD
};

inline constexpr std::array<Gesture, 11> GESTURES{{
    {"石头", "rock"},
    {"剪刀", "scissors"},
    {"布", "paper"},
    {"真棒", "thumbs_up"},
    {"OK", "ok"},
    {"捏合", "pinch"},
    {"张开", "open"},
    {"握拳", "close"},
    {"指向", "index"},
    {"嘲讽1", "taunt1"},
    {"嘲讽2", "taunt2"},
}};

}  // namespace quenvaro::console
