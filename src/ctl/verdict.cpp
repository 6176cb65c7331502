/*
 * Decides, at time now, whether a sent command has met what the caller waits for. Checks run in
 * order: discarded or unwritten, written only, an answer within RESPONSE_TIMEOUT of writing, a
 * refusal, then completion within done_timeout for commands that report done.
 */
#include "ctl/verdict.h"

namespace quenvaro::ctl {

Verdict judge(const session::Session::Sent& sent, Want want,
              session::Session::Clock::time_point now,
              std::optional<std::chrono::milliseconds> done_timeout) {
  if (sent.discarded) return Verdict::Met;
  if (!sent.written) return Verdict::Pending;
  if (want == Want::Written) return Verdict::Met;
  // The console's rule: an answer later than this is no answer.
  const auto answer_by = *sent.written + ResponseTracker::RESPONSE_TIMEOUT;
  if (!sent.status) return now >= answer_by ? Verdict::NoAnswer : Verdict::Pending;
  // An answer that came after the deadline counts as none, even though it arrived.
  if (*sent.answered > answer_by) return Verdict::NoAnswer;
  if (session::refused(*sent.status)) return Verdict::Refused;
  // A command that does not report done is met as soon as it is answered.
  if (want == Want::Answered || !session::reports_done(sent.id)) return Verdict::Met;
  // Without a timeout, completion is awaited with no limit.
  if (!done_timeout) return sent.done ? Verdict::Met : Verdict::Pending;
  const auto done_by = *sent.written + *done_timeout;
  // Example: written at t with a 5 s timeout and done at t + 6 s gives NotDone.
  if (sent.done) return *sent.done <= done_by ? Verdict::Met : Verdict::NotDone;
  return now >= done_by ? Verdict::NotDone : Verdict::Pending;
}

}  // namespace quenvaro::ctl
