// The Hand's calls as the plans hand_ctl's run engine carries out, made by
// hand_ctl's own parsers from the words the tool takes, so that a value the
// tool refuses is refused here with the same reason. Each throws Error
// (Usage) and leaves `state` as it was; on success `state` carries on as in
// a hand_ctl session.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/plan.h"
#include "ctl/session_request.h"
#include "quenvaro/hand.h"

namespace quenvaro::api {

// A command in hand_ctl's words: {"rock"}, {"side", "left"}, {"repeat"}.
// `gesture_only`: refused unless it is a gesture.
ctl::Plan command_plan(const std::vector<std::string>& words, ctl::SessionState& state,
                       bool gesture_only = false);
ctl::Plan angles_plan(const Angles& angles, ctl::SessionState& state);
ctl::Plan move_plan(const Angles& target, std::chrono::milliseconds duration, Profile profile,
                    ctl::SessionState& state);
ctl::Plan pose_move_plan(std::string_view pose, std::chrono::milliseconds duration, Profile profile,
                         ctl::SessionState& state);
void add_pose(std::string_view name, const Angles& angles, ctl::SessionState& state);
// A sequence's text (named "<sequence>" in its errors), or a file.
ctl::Plan sequence_plan(std::string_view text, ctl::SessionState& state);
ctl::Plan sequence_file_plan(const std::string& path, ctl::SessionState& state);

// The words of eight angles: {"angles", "90", ...}.
std::vector<std::string> angle_words(const Angles& angles);

}  // namespace quenvaro::api
