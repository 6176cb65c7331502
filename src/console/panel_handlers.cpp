// The handlers of the gesture, servo and finger panels: each reads what the
// operator asked, updates the state and the panels, and sends once.
#include "console/hand_gui.h"

#include "console/finger_panel.h"
#include "console/gesture_panel.h"
#include "console/servo_panel.h"

namespace quenvaro::console {

using namespace hand;
using session::slider_value;

void HandGUI::_gesture(std::uint8_t command) { _send(command); }

void HandGUI::_set_side(Side side) {
  // A side that cannot be sent is not shown: the board keeps its own.
  gestures_->set_side(connection_.connected() ? side : gestures_->side());
  _send(CMD.at("set_side"), {static_cast<std::uint8_t>(gestures_->side())});
}

void HandGUI::_on_slider(int servo, double position) {
  set_servo(servo, slider_value(position, ANGLE_MIN, ANGLE_MAX));
  send_angles();
}

void HandGUI::_all_mid() {
  // The differential values stay: the next bend or swing recomputes from them.
  for (int servo = 0; servo < SERVO_COUNT; ++servo) set_servo(servo, ANGLE_CENTRE);
  send_angles();
}

void HandGUI::_on_diff_flex(int finger, double position) {
  fingers_->set_finger(finger, slider_value(position, session::FLEX_MIN, session::FLEX_MAX),
                       fingers_->base(finger));
  _diff_compute_and_send(finger);
}

void HandGUI::_on_diff_base(int finger, double position) {
  fingers_->set_finger(finger, fingers_->flex(finger),
                       slider_value(position, session::BASE_MIN, session::BASE_MAX));
  _diff_compute_and_send(finger);
}

void HandGUI::_diff_compute_and_send(int finger) {
  const auto angles = session::mix_finger(fingers_->base(finger), fingers_->flex(finger));
  set_servo(joint1_servo(finger), angles.joint1);
  set_servo(joint2_servo(finger), angles.joint2);
  send_angles();
}

void HandGUI::_diff_mid() {
  fingers_->centre();
  for (int servo = 0; servo < SERVO_COUNT; ++servo) set_servo(servo, ANGLE_CENTRE);
  send_angles();
}

void HandGUI::set_servo(int servo, int angle) {
  servo_vars[static_cast<std::size_t>(servo)] = angle;
  servos_->show_angle(servo, angle);
}

void HandGUI::send_angles() { _send(CMD.at("direct"), session::direct_payload(servo_vars)); }

}  // namespace quenvaro::console
