#include "console/hand_gui.h"

#include <QGridLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "console/gui_wakeup.h"
#include "console/port_box.h"
#include "console/port_watch.h"
#include "console/widget_helpers.h"

using quenvaro::console::padded;
using quenvaro::console::separator;

HandGUI::HandGUI(QWidget* root_window, PortLister list_ports, const PortWatcherMaker& watch_ports,
                 const quenvaro::session::TimeSource& time)
    : root(prepare_window(root_window)),
      connection_(time),
      list_ports_(std::move(list_ports)),
      context_(new QObject(root_window)) {
  deadline_timer_ = new QTimer(context_);
  deadline_timer_->setSingleShot(true);
  deadline_timer_->setTimerType(Qt::PreciseTimer);  // never before the deadline
  QObject::connect(deadline_timer_, &QTimer::timeout, context_, [this] { _poll_rx(); });
  drain_timer_ = new QTimer(context_);
  drain_timer_->setSingleShot(true);
  QObject::connect(drain_timer_, &QTimer::timeout, context_, [this] { _poll_rx(); });
  wakeup_ = std::make_shared<quenvaro::console::GuiWakeup>(context_, [this] { _poll_rx(); });
  connection_.set_listener([wakeup = wakeup_] { wakeup->post(); });
  _build_ui();
  bind_keys();
  new quenvaro::console::PortWatch(
      watch_ports ? watch_ports() : nullptr, port_cb, [this] { _refresh_ports(); }, context_);
  _poll_rx();
}

HandGUI::~HandGUI() {
  // The worker thread may still post until the worker is gone: from now on
  // that reaches nothing.
  wakeup_->detach();
  // The context may already be gone with root; otherwise it takes the timer
  // and every connection with it, so no handler can reach a dead HandGUI.
  delete context_.data();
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

  window->addLayout(build_connection_bar());
  window->addLayout(separator());

  auto* middle = new QGridLayout;
  middle->setContentsMargins(8, 4, 8, 4);
  middle->setSpacing(0);
  middle->setColumnStretch(0, 1);
  middle->setColumnStretch(1, 1);
  middle->addLayout(padded(build_gesture_panel(), 0, 0, 4, 0), 0, 0);
  middle->addLayout(padded(build_servo_panel(), 4, 0, 0, 0), 0, 1);
  middle->addLayout(padded(build_finger_panel(), 0, 4, 4, 0), 1, 0, 1, 2);
  window->addLayout(middle, 1);

  window->addLayout(separator());
  window->addLayout(padded(build_log_panel(), 8, 0, 8, 4), 1);
}

void HandGUI::bind_keys() {
  // Window-wide, so they work whichever control has the focus.
  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), root);
  refresh->setContext(Qt::WindowShortcut);
  QObject::connect(refresh, &QShortcut::activated, context_, [this] { _refresh_ports(); });
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), root);
  stop->setContext(Qt::WindowShortcut);
  QObject::connect(stop, &QShortcut::activated, context_, [this] {
    // Esc in the open port list means "close the list", nothing more.
    if (port_cb->list_has_keys()) return;
    send_stop();
  });
}
