// What hand_ctl is to do on the line: frames, pauses and waits, in order.
// A one-shot command is a plan of one frame; a sequence file is parsed into
// one (loops unrolled) before anything is opened.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "protocol/protocol.h"

namespace quenvaro::ctl {

using std::chrono::milliseconds;

struct SendStep {
  std::uint8_t id = 0;
  Bytes payload;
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

using Step = std::variant<SendStep, SleepStep, WaitStep>;

struct Plan {
  std::vector<Step> steps;
};

}  // namespace quenvaro::ctl
