// The console window's controller: builds the panels on the given top-level
// widget and wires them to the connection (the session layer's worker,
// response tracker and their rules). The panels own their widgets and tell
// what the operator asked; the handlers here, the slots those signals reach,
// keep the joint angle vector, tell the panels what to show and end in one
// call of _send.
//
// Threads: everything here runs on the GUI thread. The worker thread only
// reaches the window through the worker's rx_queue, which _poll_rx drains
// whenever the worker's listener wakes it (one queued call for a burst).
//
// The methods are spread over one file per job: hand_gui.cpp builds and
// wires the window; connection_handlers.cpp holds _refresh_ports,
// _toggle_connect, _send and _log; traffic_display.cpp _poll_rx;
// panel_handlers.cpp the gesture, servo and finger handlers; panel_truth.cpp
// keeps the servo panel to what the hand was told.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "ports/port_list.h"
#include "ports/port_watcher.h"
#include "session/connection.h"
#include "session/finger_mixing.h"

class QTimer;
class QWidget;

namespace quenvaro::console {

class ConnectionBar;
class FingerPanel;
class GesturePanel;
class GuiWakeup;
class LogPanel;
class ServoPanel;

class HandGUI : public QObject {
  Q_OBJECT

 public:
  using PortLister = std::function<std::vector<ports::PortInfo>()>;
  // What tells the port list that the hardware changed; may return null.
  using PortWatcherMaker = std::function<std::unique_ptr<ports::PortWatcher>()>;

  // root: the top-level window; connection: the one link of this window,
  // not connected. Both must outlive this object.
  // list_ports and watch_ports are the seams tests replace.
  HandGUI(
      QWidget* root, session::Connection& connection,
      PortLister list_ports = [] { return ports::list_port_infos(); },
      const PortWatcherMaker& watch_ports = ports::watch_system_ports);
  // Stops the wake-ups, the timers and all wiring; the connection goes on
  // until its owner ends it. Never waits for the controller.
  ~HandGUI() override;
  HandGUI(const HandGUI&) = delete;
  HandGUI& operator=(const HandGUI&) = delete;

 private:
  static QWidget* prepare_window(QWidget* window);
  void _build_ui();
  void wire_panels();
  void bind_keys();

  // Connection bar and log (connection_handlers.cpp).
  // Refills the port list: the chosen port (while connected, the open one)
  // stays chosen, marked gone while it is not listed; run by 刷新, F5, the
  // hardware changing and every disconnect. 连接 on a gone choice logs that
  // it is gone and opens nothing.
  void _refresh_ports();
  void _toggle_connect();  // blocks about 0.6 s on a successful connect
  void _send(std::uint8_t cmd_id, Bytes payload = {});
  // 停止 and Esc: the stop goes out next, in place of everything queued;
  // any slider drag ends. When it threw frames away, the servo panel goes
  // back to the last `direct` frame written as soon as the drain sees it.
  void send_stop();
  // The disconnect path; a forced one (a failure) logs the same lines.
  void disconnect();
  // The status label from the state: disconnected, answering or silent.
  void show_status();
  void _log(const QString& message);
  void log_lines(const QStringList& messages);

  // Traffic display (traffic_display.cpp): drains rx_queue through the
  // connection for a short budget at a time (input and painting run between
  // budgets), logs its events, overdue commands and the responses the port
  // reports lost, disconnects on the failure that ends the link, shows
  // whether the board answers and arms the timer for the next deadline.
  void _poll_rx();

  // The panels' handlers (panel_handlers.cpp).
  void _gesture(std::uint8_t command);
  void _set_side(Side side);
  void _on_slider(int servo, double position);
  void _all_mid();
  void _on_diff_flex(int finger, double position);
  void _on_diff_base(int finger, double position);
  void _diff_compute_and_send(int finger);
  void _diff_mid();
  // Sets an angle from code: slider and label follow, no handler runs.
  void set_servo(int servo, int angle);
  void send_angles();

  // What the servo panel shows against what the hand was told
  // (panel_truth.cpp). note_event: every event the drain takes, of any
  // connection, in queue order; it keeps the angles of the last `direct`
  // command written, and a stop of the current connection that threw
  // frames away puts the servo panel back to them at once. after_drain: at
  // the end of every drain; once rx_queue is empty, does the same for a
  // disconnect that threw frames away.
  void note_event(const session::Connection::Taken& taken);
  void after_drain();
  // servo_vars, the servo sliders and labels to what the hand was last told.
  void show_written_angles();
  // Ends every drag on the servo and finger sliders: a stop or a lost link
  // must not be followed by frames from a hand still on the mouse.
  void let_go_of_sliders();

  QWidget* root;
  session::Connection& connection_;
  // The joint angle vector: both slider panels write it, `direct` sends it whole.
  session::JointAngles servo_vars = session::CENTRED_ANGLES;
  // The angles of the last `direct` command written to a board, as the drain
  // saw it go out; what a discarding stop or disconnect returns the panel to.
  session::JointAngles written_angles_ = session::CENTRED_ANGLES;
  // A disconnect threw frames away; the panel goes back once the drain has
  // seen every frame written before it.
  bool written_angles_due_ = false;
  PortLister list_ports_;

  // The panels, owned by root.
  ConnectionBar* bar_ = nullptr;
  GesturePanel* gestures_ = nullptr;
  ServoPanel* servos_ = nullptr;
  FingerPanel* fingers_ = nullptr;
  LogPanel* log_ = nullptr;

  // Armed only while a written command waits for its response.
  QTimer* deadline_timer_ = nullptr;
  // Armed (at zero) while a drain yields to the event loop, with events
  // left to show.
  QTimer* drain_timer_ = nullptr;
  // The worker's listener posts _poll_rx through it.
  std::shared_ptr<GuiWakeup> wakeup_;
};

}  // namespace quenvaro::console
