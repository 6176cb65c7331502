// What hand_ctl is to do on the line: frames, pauses, waits and timed moves,
// in order. A one-shot command is a plan of one frame; a sequence file is
// parsed into one (loops unrolled) before anything is opened.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/protocol.h"
#include "session/finger_mixing.h"
#include "session/move_profile.h"

namespace quenvaro::ctl {

using std::chrono::milliseconds;

// The line of a sequence file a step came from, for errors that name
// FILE:LINE. `file` indexes Plan::files; line 0: not from a file.
struct SourceLine {
  std::uint32_t file = 0;
  std::uint32_t line = 0;
};

struct SendStep {
  std::uint8_t id = 0;
  Bytes payload;
  SourceLine source;
};

// The next frame goes at least this long after the previous one was written.
struct SleepStep {
  milliseconds pause{0};
};

enum class Want {
  Written,   // the frame is on the wire
  Answered,  // its status response came (within the 500 ms the console allows)
  Done,      // and its 完成, for a command that reports one
};

// Waits for the last frame sent before it.
struct WaitStep {
  Want want = Want::Answered;
  // From the start of the wait; nothing: the 500 ms rule for Answered, the
  // run's --timeout for Done.
  std::optional<milliseconds> timeout;
};

// From the angles carried to `to` over `duration`: one direct frame per link
// pace while any angle changes, each frame's angles from the clock, the
// target's exact frame last.
struct MoveStep {
  session::JointAngles from{};
  session::JointAngles to{};
  milliseconds duration{0};
  session::MoveProfile profile = session::MoveProfile::Smooth;
  SourceLine source;
};

using Step = std::variant<SendStep, SleepStep, WaitStep, MoveStep>;

struct Plan {
  std::vector<Step> steps;
  // The files the steps came from (the sequence and what it includes).
  std::vector<std::string> files;
};

// "FILE:LINE" for a step from a file; empty for one that is not.
inline std::string where(const Plan& plan, SourceLine source) {
  if (source.line == 0 || source.file >= plan.files.size()) return {};
  return plan.files[source.file] + ":" + std::to_string(source.line);
}

}  // namespace quenvaro::ctl
