// What hand_ctl record writes: the console's command frames, with the time
// each came, as lines of a sequence file that replays them. A gesture,
// `side`, `stop` and `repeat` by their words; a direct frame after a pause
// (DRAG_PAUSE or more since the one before) as `angles …`; the direct frames
// behind it, a slider drag, as `move A0 … A7 over Tms linear` keyframes (see
// record_thinning.h); the time between two actions as `sleep Nms`, counted
// from the last frame of the one before, as a sequence's sleeps count. The
// console's nops, and frames the board would refuse, are left out.
// Plain C++; not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "ctl/record_thinning.h"
#include "protocol/protocol.h"

namespace quenvaro::ctl {

using std::chrono::milliseconds;

// Direct frames further apart than this are two drags, with a sleep between.
inline constexpr milliseconds DRAG_PAUSE{250};

// "# hand_ctl VERSION recording of PORT, YYYY-MM-DD HH:MM:SS" (local time).
std::string record_header(const std::string& port, const std::string& version, std::time_t when);

class Recording {
 public:
  // `write` takes each line, without its newline, as soon as it is final.
  using LineSink = std::function<void(const std::string&)>;
  explicit Recording(LineSink write) : write_(std::move(write)) {}

  // A command frame whose checksum holds, written at `at` (since the
  // recording began, never earlier than the frame before).
  void frame(std::uint8_t id, ByteView payload, milliseconds at);
  // Writes the last keyframe of a drag in progress. At the end.
  void finish();

 private:
  void action(const std::string& line, milliseconds at);
  void direct(const TimedAngles& frame);
  void end_drag();
  void move_to(const TimedAngles& key);

  LineSink write_;
  std::optional<milliseconds> last_;  // when the last line's last frame went
  std::optional<DragThinner> drag_;
  milliseconds drag_last_{0};  // the drag's latest frame
};

}  // namespace quenvaro::ctl
