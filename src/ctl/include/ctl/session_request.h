// One line of `hand_ctl session`: a flat JSON object naming a command in the
// one-shot commands' terms, turned into the same frame the one-shot sends.
//   {"cmd":"gesture","name":"rock"}            a gesture by command name or label
//   {"cmd":"angles","angles":[90,90,90,90,90,90,90,90]}
//   {"cmd":"finger","finger":"index","bend":30,"swing":90}  (each optional)
//   {"cmd":"side","side":"left"}
//   {"cmd":"stop"}  {"cmd":"repeat"}  {"cmd":"nop"}
//   {"cmd":"pose","name":"grip","angles":[…]}    names eight angles; sends nothing
//   {"cmd":"move","angles":[…],"over":"800ms","profile":"smooth"}  (or "pose":"grip";
//                                              "profile" smooth, the default, or linear)
// and on any of them "wait":"none"|"ok"|"done" (default: --wait) and
// "timeout":"5s" (how long a 完成 may take; default: --timeout). A key that
// does not belong to the command is refused.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/command_words.h"
#include "ctl/plan.h"
#include "ctl/runner.h"

namespace quenvaro::ctl {

// What carries from one request to the next: the angles and the fingers as
// in a sequence, and the poses named so far.
struct SessionState {
  ControlState control;
  std::map<std::string, session::JointAngles, std::less<>> poses;
};

struct SessionRequest {
  std::vector<Step> steps;  // one frame or one move; none for a pose
  RunSettings settings;     // what the command's result waits for
};

// The request of `line`, with `state` moved on as the one-shot and sequence
// commands move it (a move from the angles carried, which end at its
// target); `defaults` from the command line. Throws std::invalid_argument
// with the reason, `state` then unchanged.
SessionRequest parse_request(std::string_view line, SessionState& state,
                             const RunSettings& defaults);

}  // namespace quenvaro::ctl
