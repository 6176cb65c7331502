#include "console/hand_gui.h"

#include <QGridLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "console/connection_bar.h"
#include "console/finger_panel.h"
#include "console/gesture_panel.h"
#include "console/gui_wakeup.h"
#include "console/log_panel.h"
#include "console/servo_panel.h"
#include "console/widget_helpers.h"

namespace quenvaro::console {

HandGUI::HandGUI(QWidget* root_window, session::Connection& connection, PortLister list_ports,
                 const PortWatcherMaker& watch_ports)
    : root(prepare_window(root_window)),
      connection_(connection),
      list_ports_(std::move(list_ports)) {
  deadline_timer_ = new QTimer(this);
  deadline_timer_->setSingleShot(true);
  deadline_timer_->setTimerType(Qt::PreciseTimer);  // never before the deadline
  connect(deadline_timer_, &QTimer::timeout, this, &HandGUI::_poll_rx);
  drain_timer_ = new QTimer(this);
  drain_timer_->setSingleShot(true);
  connect(drain_timer_, &QTimer::timeout, this, &HandGUI::_poll_rx);
  wakeup_ = std::make_shared<GuiWakeup>(this, [this] { _poll_rx(); });
  connection_.set_listener([wakeup = wakeup_] { wakeup->post(); });
  _build_ui();
  wire_panels();
  bind_keys();
  bar_->watch(watch_ports ? watch_ports() : nullptr);
  _poll_rx();
}

HandGUI::~HandGUI() {
  // The worker thread may post until its owner ends it: from now on that
  // reaches nothing.
  wakeup_->detach();
}

QWidget* HandGUI::prepare_window(QWidget* window) {
  window->setWindowTitle(QStringLiteral("Quenvaro 灵巧手控制台"));
  window->resize(720, 600);
  return window;
}

void HandGUI::_build_ui() {
  auto* window = new QVBoxLayout(root);
  window->setContentsMargins(0, 0, 0, 0);
  window->setSpacing(0);

  bar_ = new ConnectionBar;
  bar_->show_ports(list_ports_(), nullptr);  // before the log: an empty list is no news yet
  window->addWidget(bar_);
  window->addLayout(separator());

  gestures_ = new GesturePanel;
  servos_ = new ServoPanel;
  fingers_ = new FingerPanel;
  auto* middle = new QGridLayout;
  middle->setContentsMargins(8, 4, 8, 4);
  middle->setSpacing(0);
  middle->setColumnStretch(0, 1);
  middle->setColumnStretch(1, 1);
  middle->addLayout(padded(gestures_, 0, 0, 4, 0), 0, 0);
  middle->addLayout(padded(servos_, 4, 0, 0, 0), 0, 1);
  middle->addLayout(padded(fingers_, 0, 4, 4, 0), 1, 0, 1, 2);
  window->addLayout(middle, 1);

  window->addLayout(separator());
  log_ = new LogPanel;
  window->addLayout(padded(log_, 8, 0, 8, 4), 1);
}

void HandGUI::wire_panels() {
  connect(bar_, &ConnectionBar::refresh_requested, this, &HandGUI::_refresh_ports);
  connect(bar_, &ConnectionBar::connect_clicked, this, &HandGUI::_toggle_connect);
  connect(gestures_, &GesturePanel::gesture_clicked, this, &HandGUI::_gesture);
  connect(gestures_, &GesturePanel::side_clicked, this, &HandGUI::_set_side);
  connect(gestures_, &GesturePanel::stop_pressed, this, &HandGUI::send_stop);
  connect(gestures_, &GesturePanel::repeat_clicked, this, [this] { _send(CMD.at("repeat")); });
  // The positions are whole; the handlers take any real one.
  connect(servos_, &ServoPanel::slider_moved, this,
          [this](int servo, int position) { _on_slider(servo, position); });
  connect(servos_, &ServoPanel::centre_clicked, this, &HandGUI::_all_mid);
  connect(fingers_, &FingerPanel::flex_moved, this,
          [this](int finger, int position) { _on_diff_flex(finger, position); });
  connect(fingers_, &FingerPanel::base_moved, this,
          [this](int finger, int position) { _on_diff_base(finger, position); });
  connect(fingers_, &FingerPanel::centre_clicked, this, &HandGUI::_diff_mid);
}

void HandGUI::bind_keys() {
  // Window-wide, so they work whichever control has the focus.
  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), root);
  refresh->setContext(Qt::WindowShortcut);
  connect(refresh, &QShortcut::activated, this, &HandGUI::_refresh_ports);
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), root);
  stop->setContext(Qt::WindowShortcut);
  connect(stop, &QShortcut::activated, this, [this] {
    // Esc in the open port list means "close the list", nothing more.
    if (bar_->list_has_keys()) return;
    send_stop();
  });
}

}  // namespace quenvaro::console
