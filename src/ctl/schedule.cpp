#include "ctl/schedule.h"

#include <algorithm>

#include "ctl/move_frames.h"
#include "link/serial_worker.h"

namespace quenvaro::ctl {

namespace {

std::string seconds_text(std::chrono::milliseconds ms) {
  std::string text = std::to_string(static_cast<double>(ms.count()) / 1000);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text + " s";
}

std::string wait_note(const WaitStep& wait, std::chrono::milliseconds done_timeout) {
  if (wait.want == Want::Answered) {
    return "wait ok" + (wait.timeout ? ", up to " + seconds_text(*wait.timeout) : "");
  }
  return "wait done, up to " + seconds_text(wait.timeout.value_or(done_timeout));
}

}  // namespace

std::vector<Planned> schedule(const Plan& plan, std::chrono::milliseconds done_timeout) {
  std::vector<Planned> out;
  std::optional<std::chrono::milliseconds> last_frame;
  // Where a sleep counts from: the last frame on the wire, or the end of the
  // sleep or wait after it.
  std::chrono::milliseconds base{0};
  for (const Step& step : plan.steps) {
    if (const auto* send = std::get_if<SendStep>(&step)) {
      if (last_frame) base = std::max(base, *last_frame + SerialWorker::FRAME_PAUSE);
      last_frame = base;
      out.push_back({base, build_frame(send->id, send->payload), command_name(send->id)});
    } else if (const auto* sleep = std::get_if<SleepStep>(&step)) {
      base += sleep->pause;
    } else if (const auto* move = std::get_if<MoveStep>(&step)) {
      // On a clock of its own that the link never holds up: each frame as
      // soon as the pause after the one before allows.
      // It begins where the angles it carries from went; its first frame
      // goes a pause after that at the soonest.
      const MoveFrames::Time epoch{};
      if (last_frame) base = std::max(base, *last_frame);
      MoveFrames frames(*move, epoch + base);
      std::chrono::milliseconds earliest =
          last_frame ? std::max(base, *last_frame + SerialWorker::FRAME_PAUSE) : base;
      while (const auto frame = frames.next(epoch + earliest)) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(frame->at - epoch);
        out.push_back({at, build_frame(CMD.at("direct"), session::direct_payload(frame->angles)),
                       frame->last ? "move, at its target" : "move"});
        last_frame = base = at;
        earliest = at + SerialWorker::FRAME_PAUSE;
      }
    } else {
      out.push_back({base, std::nullopt, wait_note(std::get<WaitStep>(step), done_timeout)});
    }
  }
  return out;
}

}  // namespace quenvaro::ctl
