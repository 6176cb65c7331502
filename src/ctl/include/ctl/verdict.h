// What one command's record says for what the run waits for: the rules
// behind exit codes 4, 5 and 6, as a plain function of the record and the
// time.
#pragma once

#include <chrono>
#include <optional>

#include "ctl/plan.h"
#include "session/session.h"

namespace quenvaro::ctl {

enum class Verdict {
  Pending,   // not yet known
  Met,       // what was wanted happened (or a stop threw the command away)
  NoAnswer,  // no status within ResponseTracker::RESPONSE_TIMEOUT of the write
  Refused,   // the status is a refusal
  NotDone,   // no 完成 within done_timeout of the write
};

// `done_timeout` counts from the write; nothing: no limit here (the caller
// has its own deadline).
Verdict judge(const session::Session::Sent& sent, Want want,
              session::Session::Clock::time_point now,
              std::optional<std::chrono::milliseconds> done_timeout = std::nullopt);

}  // namespace quenvaro::ctl
