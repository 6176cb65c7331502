// When each frame of a plan is due, for --dry-run, by the rules a run keeps:
// a frame goes at once, but never sooner than SerialWorker::FRAME_PAUSE after the one
// before it (the worker's pause between frames); a sleep counts from the
// last frame on the wire, or from the end of the sleep or wait after it. A
// wait is taken as ending at once, and so is every answer: a move shows
// every frame it would send on a prompt link (see move_frames.h).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ctl/plan.h"

namespace quenvaro::ctl {

struct Planned {
  std::chrono::milliseconds at{0};  // after the first frame of the plan
  std::optional<Bytes> frame;       // nothing: a wait
  std::string note;                 // the command's name, or what the wait waits for
};

std::vector<Planned> schedule(const Plan& plan, std::chrono::milliseconds done_timeout);

}  // namespace quenvaro::ctl
