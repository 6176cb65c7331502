/*
 * The simulator's window: it lays out the hand view, the fault panel and the status panel and
 * wires them to the host. A socket notifier on the pty calls pump_input() when the console has
 * written, and a 15 ms timer calls on_tick(), which checks for a stop request, ticks the host and
 * redraws from the board's state.
 */
#include "sim/sim_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "sim/fault_panel.h"
#include "sim/hand_view.h"
#include "sim/sim_host.h"
#include "sim/status_panel.h"
#include "sim/stop_signal.h"

namespace quenvaro::sim {

namespace {
// Servo steps, due responses and the drawing are looked at this often.
constexpr int TICK_MS = 15;
}  // namespace

SimWindow::SimWindow(SimHost& host, const FaultSettings& faults, QWidget* parent)
    : QWidget(parent), host_(host) {
  setWindowTitle(QStringLiteral("模拟灵巧手控制板 - hand_sim"));
  hand_ = new HandView(this);
  status_ = new StatusPanel(this);
  faults_ = new FaultPanel(faults, this);

  auto* port = new QLabel(QStringLiteral("串口: %1    已发布: %2")
                              .arg(QString::fromStdString(host.slave_path()),
                                   QString::fromStdString(host.published_path())),
                          this);
  port->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* side = new QVBoxLayout;
  side->addWidget(faults_);
  auto* body = new QHBoxLayout;
  body->addWidget(hand_, 1);
  body->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(port);
  layout->addLayout(body, 1);
  layout->addWidget(status_);

  connect(faults_, &FaultPanel::changed, this,
          [this] { host_.simulator().set_faults(faults_->settings()); });
  // The notifier is bound to the descriptor the host has at construction.
  notifier_ = new QSocketNotifier(host.fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SimWindow::on_readable);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &SimWindow::on_tick);
  timer_->start(TICK_MS);
  // Runs once now, so the first drawing does not wait a full tick.
  on_tick();
}

void SimWindow::on_readable() { host_.pump_input(std::chrono::steady_clock::now()); }

void SimWindow::on_tick() {
  // Checked before ticking, so no more output is written once a stop has been requested.
  if (stop_requested()) {
    close();
    return;
  }
  host_.tick(std::chrono::steady_clock::now());
  // Read after the tick, so the drawing shows the state just advanced.
  const Board& board = host_.simulator().board();
  hand_->show_hand(board.hand().angles(), board.side());
  status_->refresh(host_);
}

}  // namespace quenvaro::sim
