/*
 * Turns the frames a console sent into lines of a replayable script. Recording::frame sends direct
 * angle frames into drag handling and other known commands into action lines; direct frames that
 * follow each other within DRAG_PAUSE form one drag, written as an "angles" line and then "move …
 * linear" lines for the keyframes DragThinner keeps. action writes a "sleep" line for the time
 * since the last line, so a replay keeps the recorded timing.
 */
#include "ctl/record_lines.h"

#include <array>

#include "session/finger_mixing.h"

namespace quenvaro::ctl {

namespace {

std::string angle_words(const session::JointAngles& angles) {
  std::string words;
  for (const int a : angles) {
    words += ' ';
    words += std::to_string(a);
  }
  return words;
}

// The words of a frame that is not direct; nothing for one left out.
std::optional<std::string> action_words(std::uint8_t id, ByteView payload) {
  const CommandInfo* info = command_info(id);
  // Unknown ids and payloads of the wrong size give no line.
  if (info == nullptr || payload.size() != info->payload_size) return std::nullopt;
  switch (info->kind) {
    case CommandKind::Gesture:
      return std::string(info->name);
    case CommandKind::Control:
      // nop is left out of the recording.
      if (id == CMD.at("nop")) return std::nullopt;
      return std::string(info->name);
    case CommandKind::Side:
      // A side byte that is neither right nor left gives no line.
      if (payload[0] == static_cast<std::uint8_t>(Side::Right)) return "side right";
      if (payload[0] == static_cast<std::uint8_t>(Side::Left)) return "side left";
      return std::nullopt;
    case CommandKind::Direct:
      // Direct frames are handled by Recording::frame, never here.
      break;
  }
  return std::nullopt;
}

std::optional<session::JointAngles> angles_of(ByteView payload) {
  session::JointAngles angles{};
  if (payload.size() != angles.size()) return std::nullopt;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    // A single angle beyond ANGLE_MAX drops the whole frame.
    if (payload[i] > hand::ANGLE_MAX) return std::nullopt;
    angles.at(i) = payload[i];
  }
  return angles;
}

}  // namespace

std::string record_header(const std::string& port, const std::string& version, std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  std::array<char, 32> date{};
  // The format gives 19 characters, well inside the 32-byte buffer.
  std::strftime(date.data(), date.size(), "%Y-%m-%d %H:%M:%S", &local);
  return "# hand_ctl " + version + " recording of " + port + ", " + date.data();
}

void Recording::frame(std::uint8_t id, ByteView payload, milliseconds at) {
  if (id == CMD.at("direct")) {
    if (const auto angles = angles_of(payload)) direct({at, *angles});
  } else if (const auto words = action_words(id, payload)) {
    // An open drag is closed first so its last keyframe is written before this line.
    end_drag();
    action(*words, at);
  }
}

void Recording::finish() { end_drag(); }

void Recording::action(const std::string& line, milliseconds at) {
  // No sleep before the first line or when no time passed; with the last line at 1200 ms and this
  // one at 1450 ms, "sleep 250ms" comes first.
  if (last_ && at > *last_) write_("sleep " + std::to_string((at - *last_).count()) + "ms");
  write_(line);
  last_ = at;
}

void Recording::direct(const TimedAngles& frame) {
  // The gap is measured from the previous direct frame, not from the drag's start, so a long,
  // steady drag stays one drag.
  if (drag_ && frame.at - drag_last_ < DRAG_PAUSE) {
    if (const auto key = drag_->add(frame)) move_to(*key);
  } else {
    end_drag();
    // A frame after a pause starts a new drag: it is written as an absolute "angles" line and
    // becomes the thinner's first anchor.
    action("angles" + angle_words(frame.angles), frame.at);
    drag_.emplace(frame);
  }
  drag_last_ = frame.at;
}

void Recording::end_drag() {
  if (!drag_) return;
  if (const auto key = drag_->finish()) move_to(*key);
  drag_.reset();
}

void Recording::move_to(const TimedAngles& key) {
  // The move's duration covers the time since the last written line, so no sleep line precedes it:
  // last line at 1000 ms and key at 1300 ms give "over 300ms"; with no line written yet it is 0
  // ms.
  const milliseconds over = key.at - last_.value_or(key.at);
  write_("move" + angle_words(key.angles) + " over " + std::to_string(over.count()) + "ms linear");
  last_ = key.at;
}

}  // namespace quenvaro::ctl
