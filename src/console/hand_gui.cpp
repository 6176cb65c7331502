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
    : root(_prepare_window(root_window)),
      _connection({}, time),
      _list_ports(std::move(list_ports)),
      _context(new QObject(root_window)) {
  _deadline_timer = new QTimer(_context);
  _deadline_timer->setSingleShot(true);
  _deadline_timer->setTimerType(Qt::PreciseTimer);  // never before the deadline
  QObject::connect(_deadline_timer, &QTimer::timeout, _context, [this] { _poll_rx(); });
  _drain_timer = new QTimer(_context);
  _drain_timer->setSingleShot(true);
  QObject::connect(_drain_timer, &QTimer::timeout, _context, [this] { _poll_rx(); });
  _wakeup = std::make_shared<quenvaro::console::GuiWakeup>(_context, [this] { _poll_rx(); });
  _connection.set_listener([wakeup = _wakeup] { wakeup->post(); });
  _build_ui();
  _bind_keys();
  new quenvaro::console::PortWatch(
      watch_ports ? watch_ports() : nullptr, port_cb, [this] { _refresh_ports(); }, _context);
  _poll_rx();
}

HandGUI::~HandGUI() {
  // The worker thread may still post until the worker is gone: from now on
  // that reaches nothing.
  _wakeup->detach();
  // The context may already be gone with root; otherwise it takes the timer
  // and every connection with it, so no handler can reach a dead HandGUI.
  delete _context.data();
}

QWidget* HandGUI::_prepare_window(QWidget* window) {
  window->setWindowTitle(QStringLiteral("Quenvaro 灵巧手控制台"));
  window->resize(720, 600);
  return window;
}

void HandGUI::_build_ui() {
  auto* window = new QVBoxLayout(root);
  window->setContentsMargins(0, 0, 0, 0);
  window->setSpacing(0);

  window->addLayout(_build_connection_bar());
  window->addLayout(separator());

  auto* middle = new QGridLayout;
  middle->setContentsMargins(8, 4, 8, 4);
  middle->setSpacing(0);
  middle->setColumnStretch(0, 1);
  middle->setColumnStretch(1, 1);
  middle->addLayout(padded(_build_gesture_panel(), 0, 0, 4, 0), 0, 0);
  middle->addLayout(padded(_build_servo_panel(), 4, 0, 0, 0), 0, 1);
  middle->addLayout(padded(_build_finger_panel(), 0, 4, 4, 0), 1, 0, 1, 2);
  window->addLayout(middle, 1);

  window->addLayout(separator());
  window->addLayout(padded(_build_log_panel(), 8, 0, 8, 4), 1);
}

void HandGUI::_bind_keys() {
  // Window-wide, so they work whichever control has the focus.
  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), root);
  refresh->setContext(Qt::WindowShortcut);
  QObject::connect(refresh, &QShortcut::activated, _context, [this] { _refresh_ports(); });
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), root);
  stop->setContext(Qt::WindowShortcut);
  QObject::connect(stop, &QShortcut::activated, _context, [this] {
    // Esc in the open port list means "close the list", nothing more.
    if (port_cb->list_has_keys()) return;
    _stop();
  });
}
