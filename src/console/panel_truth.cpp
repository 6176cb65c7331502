// What the servo panel shows against what the hand was told. The sliders
// hold the operator's targets; a stop or a disconnect can throw queued
// `direct` commands away, and then the servo panel goes back to the last
// one written, so the next frame carries what the hand last heard plus the
// operator's new move. A stop or a lost link also ends any drag.
// What a stop threw away is known only when the worker writes the stop (at
// most 10 ms after the frame before it): a keyboard move made in between
// still carries the old targets, and the panel drops it when it goes back.
#include "console/hand_gui.h"

#include "console/finger_panel.h"
#include "console/servo_panel.h"

namespace quenvaro::console {

void HandGUI::note_event(const session::Connection::Taken& taken) {
  const LinkEvent& event = taken.event;
  if (event.kind == LinkEvent::Kind::TX) {
    if (const auto angles = session::direct_angles(event.command)) written_angles_ = *angles;
    return;
  }
  // Every frame written before the stop has been seen by now: the worker
  // posts this just before the stop's own TX. A late one of an earlier
  // connection would undo moves already sent on the current one.
  if (event.kind == LinkEvent::Kind::Discarded && taken.current) show_written_angles();
}

void HandGUI::after_drain() {
  // The disconnect ended the worker thread, so once the queue is empty
  // every frame it wrote has been seen.
  if (!written_angles_due_ || connection_.worker().rx_queue.size() > 0) return;
  written_angles_due_ = false;
  show_written_angles();
}

void HandGUI::show_written_angles() {
  // The differential values stay, as after the centre button: the next bend
  // or swing recomputes its finger from them.
  for (int servo = 0; servo < hand::SERVO_COUNT; ++servo) {
    set_servo(servo, written_angles_[static_cast<std::size_t>(servo)]);
  }
}

void HandGUI::let_go_of_sliders() {
  servos_->let_go();
  fingers_->let_go();
}

}  // namespace quenvaro::console
