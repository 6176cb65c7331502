/*
 * Builds the window's widgets and wires them to the SimHost. Two event sources drive the host. A
 * socket notifier on the host's descriptor pumps input whenever it is readable. A 15 ms timer
 * checks for a stop request, ticks the host, and pushes the board's angles and the counters into
 * the hand view and status panel. Fault changes go straight to the simulator. The hang-up switch
 * can replace the port, so follow_port recreates the notifier and port label whenever the
 * descriptor changes.
 */
#include "sim/window/sim_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <stdexcept>

#include "sim/io/signals.h"
#include "sim/io/sim_host.h"
#include "sim/window/board_fault_panel.h"
#include "sim/window/fault_panel.h"
#include "sim/window/hand_view.h"
#include "sim/window/status_panel.h"

namespace quenvaro::sim {

namespace {
// Servo steps, due responses and the drawing are looked at this often.
constexpr int TICK_MS = 15;
// Beside the console's 720 px on a 1366 x 768 screen, frames included.
constexpr QSize START_SIZE(620, 690);
}  // namespace

SimWindow::SimWindow(SimHost& host, const FaultSettings& faults, QWidget* parent)
    : QWidget(parent), host_(host) {
  setWindowTitle(QStringLiteral("模拟灵巧手控制板 - hand_sim"));
  hand_ = new HandView(this);
  status_ = new StatusPanel(this);
  faults_ = new FaultPanel(faults, this);
  board_faults_ = new BoardFaultPanel(this);
  board_faults_->show_state(host.silent(), host.hung_up());
  port_ = new QLabel(this);
  port_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // The hand across the top; below it the state in words beside the switches.
  auto* body = new QGridLayout;
  body->addWidget(hand_, 0, 0, 1, 2);
  body->addWidget(status_, 1, 0, 2, 1);
  body->addWidget(board_faults_, 1, 1);
  body->addWidget(faults_, 2, 1);
  body->setRowStretch(0, 1);
  body->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(port_);
  layout->addLayout(body, 1);
  resize(START_SIZE);

  connect(faults_, &FaultPanel::changed, this,
          [this] { host_.simulator().set_faults(faults_->settings()); });
  connect(board_faults_, &BoardFaultPanel::silent_switched, this,
          [this](bool on) { host_.set_silent(on); });
  connect(board_faults_, &BoardFaultPanel::hang_up_switched, this, &SimWindow::switch_hang_up);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &SimWindow::on_tick);
  timer_->start(TICK_MS);
  // Creates the first notifier and port text; the direct on_tick fills the views before the
  // timer's first timeout.
  follow_port();
  on_tick();
}

void SimWindow::switch_hang_up(bool on) {
  try {
    host_.set_hung_up(on);
  } catch (const std::runtime_error& e) {
    // The error goes to the port label, and the switches are then reset from the host's real
    // state, not the requested one.
    port_->setText(QStringLiteral("无法发布新的端口: %1").arg(QString::fromLocal8Bit(e.what())));
  }
  board_faults_->show_state(host_.silent(), host_.hung_up());
  follow_port();
}

void SimWindow::follow_port() {
  // Nothing to do while the notifier already watches the host's current descriptor.
  if (notifier_ != nullptr && notifier_->socket() == host_.fd()) return;
  // The old notifier watches a descriptor other than the host's current one, so it is removed
  // before anything else.
  delete notifier_;
  notifier_ = nullptr;
  // While hung up no notifier exists, so nothing is read until a port is published again.
  if (host_.hung_up()) {
    port_->setText(QStringLiteral("串口: 已断开 (取消“断开”后发布新的端口)"));
    return;
  }
  port_->setText(QStringLiteral("串口: %1    已发布: %2")
                     .arg(QString::fromStdString(host_.slave_path()),
                          QString::fromStdString(host_.published_path())));
  notifier_ = new QSocketNotifier(host_.fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SimWindow::on_readable);
}

void SimWindow::on_readable() { host_.pump_input(std::chrono::steady_clock::now()); }

void SimWindow::on_tick() {
  if (stop_requested()) {
    close();
    return;
  }
  const bool was_hung_up = host_.hung_up();
  host_.tick(std::chrono::steady_clock::now());
  // The host can hang up by itself inside tick; the switches and port follow that change here.
  if (host_.hung_up() != was_hung_up) {  // --hang-up-after
    board_faults_->show_state(host_.silent(), host_.hung_up());
    follow_port();
  }
  const Board& board = host_.simulator().board();
  hand_->show_hand(board.hand().angles(), board.side());
  status_->refresh(host_);
}

}  // namespace quenvaro::sim
