// The console window's controller: builds the one window on the given
// top-level widget, owns the connection (the session layer's worker,
// response tracker and their rules) and all panel state, and wires every
// control to a handler that ends in one call of _send.
//
// Threads: everything here runs on the GUI thread. The worker thread only
// reaches the window through the worker's rx_queue, which _poll_rx drains
// whenever the worker's listener wakes it (one queued call for a burst).
//
// The methods are spread over one file per part of the window:
// hand_gui.cpp assembles the window and binds the keys; connection_bar.cpp
// holds the bar, _toggle_connect and _send; log_panel.cpp the log and _log;
// traffic_display.cpp _poll_rx; gesture_panel.cpp, servo_panel.cpp and
// finger_panel.cpp the three panels; panel_truth.cpp keeps the panels to
// what the hand was told. Handlers are public so that tests can
// drive them as the widgets do; the state is private, and tests read what the
// operator sees through the widgets' object names.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "console/finger_mixing.h"
#include "ports/port_list.h"
#include "ports/port_watcher.h"
#include "session/connection.h"

class QLabel;
class QLayout;
class QObject;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;
namespace quenvaro::console {
class LogView;
}

namespace quenvaro::console {
class GuiWakeup;
class PortBox;
class Slider;
class StatusLabel;
}  // namespace quenvaro::console

class HandGUI {
 public:
  using PortLister = std::function<std::vector<quenvaro::ports::PortInfo>()>;
  // What tells the port list that the hardware changed; may return null.
  using PortWatcherMaker = std::function<std::unique_ptr<quenvaro::ports::PortWatcher>()>;

  // root: the top-level window; it must outlive this object or be destroyed
  // after it. list_ports, watch_ports and time (what the overdue deadlines
  // are read from; it must outlive this object) are the seams tests replace.
  explicit HandGUI(
      QWidget* root, PortLister list_ports = [] { return quenvaro::ports::list_port_infos(); },
      const PortWatcherMaker& watch_ports = quenvaro::ports::watch_system_ports,
      const quenvaro::session::TimeSource& time = quenvaro::session::steady_time());
  // Stops the wake-ups, the timer and all wiring, then the worker (which
  // stops its thread promptly); never waits for the controller.
  ~HandGUI();
  HandGUI(const HandGUI&) = delete;
  HandGUI& operator=(const HandGUI&) = delete;

  // Connection bar and log (connection_bar.cpp, log_panel.cpp).
  // Refills the port list by choose_port: the chosen port (while connected,
  // the open one) stays chosen, marked gone while it is not listed; run by
  // 刷新, F5, the hardware changing and every disconnect. 连接 on a gone
  // choice logs that it is gone and opens nothing.
  void _refresh_ports();
  void _toggle_connect();  // blocks about 0.6 s on a successful connect
  void _send(std::uint8_t cmd_id, quenvaro::Bytes payload = {});
  // 停止 and Esc: the stop goes out next, in place of everything queued;
  // any slider drag ends. When it threw frames away, the servo panel goes
  // back to the last `direct` frame written as soon as the drain sees it.
  void send_stop();
  void _log(const QString& message);
  // Several messages with one time stamp, in one append: the traffic
  // display's burst of lines.
  void log_lines(const QStringList& messages);

  // Traffic display (traffic_display.cpp): drains rx_queue through the
  // connection for a short budget at a time (input and painting run between
  // budgets), logs its events, overdue commands and the responses the port
  // reports lost, disconnects on
  // the failure that ends the link, shows whether the board answers and
  // arms the timer for the next deadline.
  void _poll_rx();

  // Gesture and hand-side panel (gesture_panel.cpp).
  void _gesture(std::uint8_t command);
  void _set_side();

  // Servo direct-drive panel (servo_panel.cpp).
  void _on_slider(int servo, double position);
  void _all_mid();

  // Differential finger panel (finger_panel.cpp).
  void _on_diff_flex(int finger, double position);
  void _on_diff_base(int finger, double position);
  void _diff_compute_and_send(int finger);
  void _diff_mid();

  // Whether a port is open: set by 连接, cleared by 断开 and by the failure
  // that ends the link.
  bool connected() const { return connection_.connected(); }
  const quenvaro::SerialWorker& worker() const { return connection_.worker(); }

 private:
  // Lets tests and benchmarks put link events in front of _poll_rx as the
  // worker thread would.
  friend struct HandGUITestAccess;

  static QWidget* prepare_window(QWidget* window);
  void _build_ui();
  void bind_keys();
  QLayout* build_connection_bar();
  QWidget* build_log_panel();
  QWidget* build_gesture_panel();
  QLayout* build_hand_row();
  QWidget* build_servo_panel();
  QWidget* build_finger_panel();
  // The status label from the state: disconnected, answering or silent.
  void show_status();
  // The disconnect path; a forced one (a failure) logs the same lines.
  void disconnect();
  // Sets an angle from code: slider and label follow, no handler runs.
  void set_servo(int servo, int angle);
  void set_diff(int finger, int flex, int base);
  void send_angles();
  // What the panels show against what the hand was told (panel_truth.cpp).
  // note_event: every event the drain takes, of any connection, in queue
  // order; it keeps the angles of the last `direct` frame written, and a
  // stop of the current connection that threw frames away puts the servo
  // panel back to them at once. after_drain: at the end of every drain;
  // once rx_queue is empty, does the same for a disconnect that threw
  // frames away.
  void note_event(const quenvaro::session::Connection::Taken& taken);
  void after_drain();
  // The radio buttons from side_var.
  void show_side();
  // Ends every drag on the servo and finger sliders: a stop or a lost link
  // must not be followed by frames from a hand still on the mouse.
  void let_go_of_sliders();
  // servo_vars, the servo sliders and labels to what the hand was last told.
  void show_written_angles();

  // Initialised in declaration order, which is the order of construction:
  // window first, then the connection, then the panel state.
  QWidget* root;
  quenvaro::session::Connection connection_;
  quenvaro::console::JointAngles servo_vars = quenvaro::console::CENTRED_ANGLES;
  // The angles of the last `direct` frame written to a board, as the drain
  // saw it go out; what a discarding stop or disconnect returns the panel to.
  quenvaro::console::JointAngles written_angles_ = quenvaro::console::CENTRED_ANGLES;
  // A disconnect threw frames away; the panel goes back once the drain has
  // seen every frame written before it.
  bool written_angles_due_ = false;
  std::string side_var = "R";
  std::array<int, quenvaro::console::FINGER_COUNT> diff_flex_vars{0, 0, 0, 0};
  std::array<int, quenvaro::console::FINGER_COUNT> diff_base_vars =
      quenvaro::console::CENTRED_SWINGS;
  std::string port_var;
  // The operator chose port_var (or connected to it): it stays chosen while
  // it is not listed.
  bool port_chosen_ = false;
  std::string open_port_;  // the port of the last connect, open while connected

  // A slider and the label that shows its value.
  struct SliderRow {
    quenvaro::console::Slider* slider = nullptr;
    QLabel* label = nullptr;
  };
  // A finger's row of the differential panel: bend and swing.
  struct FingerRow {
    SliderRow flex;
    SliderRow base;
  };

  // Widgets, owned by root.
  quenvaro::console::PortBox* port_cb = nullptr;
  QPushButton* connect_btn = nullptr;
  quenvaro::console::StatusLabel* status_label = nullptr;
  quenvaro::console::LogView* log_text = nullptr;
  std::array<QRadioButton*, 2> side_buttons_{};  // right, left
  std::array<SliderRow, quenvaro::console::SERVO_COUNT> servo_rows_{};
  std::array<FingerRow, quenvaro::console::FINGER_COUNT> finger_rows_{};

  PortLister list_ports_;
  // Context object of every connection and parent of the deadline timer:
  // deleting it cuts all wiring to this object, even while root lives on.
  QPointer<QObject> context_;
  // Armed only while a written command waits for its response.
  QTimer* deadline_timer_ = nullptr;
  // Armed (at zero) while a drain yields to the event loop, with events
  // left to show.
  QTimer* drain_timer_ = nullptr;
  // The worker's listener posts _poll_rx through it.
  std::shared_ptr<quenvaro::console::GuiWakeup> wakeup_;
};
