// The connection bar's handlers, _send (the one gate from every panel to the
// worker) and _log.
#include "console/hand_gui.h"

#include <chrono>
#include <exception>
#include <thread>

#include <QTimer>

#include "console/connection_bar.h"
#include "console/log_panel.h"
#include "console/port_box.h"
#include "session/event_text.h"
#include "session/port_texts.h"

namespace quenvaro::console {

void HandGUI::_refresh_ports() {
  const std::vector<ports::PortInfo> ports = list_ports_();
  bar_->show_ports(ports, connection_.connected() ? &connection_.port() : nullptr);
  if (ports.empty()) {
    _log(QStringLiteral("未找到串口：请连接控制板或启动 hand_sim，然后按 刷新 (F5)"));
  }
}

void HandGUI::_toggle_connect() {
  if (connection_.connected()) {
    disconnect();
    return;
  }
  const std::string port = bar_->port();
  if (port.empty()) {
    _log(QStringLiteral("请选择串口"));
    return;
  }
  if (bar_->choice_gone()) {  // whatever holds the name now is not what was chosen
    _log(QString::fromStdString(session::gone_choice_text(port)));
    return;
  }
  try {
    connection_.connect(port);
    bar_->show_connected(port);
    show_status();
    _log(QStringLiteral("已连接 ") + shown_port_name(port));
    // Gives the board time to settle after the open before the first frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    _send(CMD.at("nop"));
  } catch (const std::exception& error) {
    QString line = QString::fromStdString(session::connect_failed_text(error));
    if (session::port_list_outdated(error)) line += QStringLiteral("，请按 刷新 (F5)");
    _log(line);
  }
}

void HandGUI::_send(std::uint8_t cmd_id, Bytes payload) {
  if (!connection_.connected()) {
    _log(QStringLiteral("未连接，请先连接串口"));
    return;
  }
  connection_.send(cmd_id, std::move(payload));
}

void HandGUI::send_stop() {
  let_go_of_sliders();
  if (!connection_.connected()) {
    _send(CMD.at("stop"));  // only logs that it is not connected
    return;
  }
  connection_.send_stop();
}

void HandGUI::disconnect() {
  let_go_of_sliders();
  const std::size_t discarded = connection_.disconnect();
  written_angles_due_ = written_angles_due_ || discarded > 0;
  after_drain();  // at once when every frame written has been seen
  deadline_timer_->stop();
  bar_->show_disconnected();
  show_status();
  if (discarded > 0) _log(QString::fromStdString(session::discarded_text(discarded)));
  _log(QStringLiteral("已断开"));
  // A lost link is most often a port gone: the list says so at once.
  bar_->refresh_when_closed();
}

void HandGUI::show_status() {
  using Link = ConnectionBar::Link;
  const Link link = connection_.silent()      ? Link::Silent
                    : connection_.connected() ? Link::Answering
                                              : Link::Disconnected;
  // Every drain asks; most change nothing.
  bar_->show_link(link, connection_.port());
}

void HandGUI::_log(const QString& message) { log_lines({message}); }

void HandGUI::log_lines(const QStringList& messages) { log_->log_lines(messages); }

}  // namespace quenvaro::console
