// The connection bar, and _send: the one gate from every panel to the worker.
#include "console/hand_gui.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "console/port_box.h"
#include "console/status_label.h"
#include "console/widget_helpers.h"
#include "session/event_text.h"
#include "session/port_texts.h"

using quenvaro::console::make_button;
using quenvaro::console::make_label;

namespace {
const QColor STATUS_RED(0xFF, 0x00, 0x00);
const QColor STATUS_GREEN(0x00, 0x80, 0x00);
const QColor STATUS_AMBER(0xB8, 0x86, 0x0B);  // the board does not answer
}  // namespace

QLayout* HandGUI::build_connection_bar() {
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 4, 8, 4);
  bar->setSpacing(0);

  bar->addWidget(make_label(QStringLiteral("串口:")));
  bar->addSpacing(4 + 2);

  port_cb = new quenvaro::console::PortBox(16);
  port_cb->setObjectName(QStringLiteral("port_cb"));
  port_cb->setAccessibleName(QStringLiteral("串口"));
  // The refill holds the box's signals back: a change seen here is the operator's.
  QObject::connect(port_cb, &QComboBox::currentIndexChanged, context_, [this] {
    port_var = port_cb->chosen_port();
    port_chosen_ = true;
  });
  bar->addWidget(port_cb);
  _refresh_ports();
  bar->addSpacing(2 + 2);

  auto* refresh_btn = make_button(QStringLiteral("刷新"), QStringLiteral("refresh_btn"), 5);
  QObject::connect(refresh_btn, &QPushButton::clicked, context_, [this] { _refresh_ports(); });
  bar->addWidget(refresh_btn);
  bar->addSpacing(2 + 2);

  connect_btn = make_button(QStringLiteral("连接"), QStringLiteral("connect_btn"));
  QObject::connect(connect_btn, &QPushButton::clicked, context_, [this] { _toggle_connect(); });
  bar->addWidget(connect_btn);
  bar->addSpacing(2 + 8);

  // Never narrower than the widest state with the name cut to its ellipsis.
  status_label = new quenvaro::console::StatusLabel(QStringLiteral("● … (无应答)"));
  status_label->setObjectName(QStringLiteral("status_label"));
  show_status();
  bar->addWidget(status_label);
  bar->addStretch(1);
  return bar;
}

void HandGUI::_refresh_ports() {
  const std::vector<quenvaro::ports::PortInfo> ports = list_ports_();
  std::vector<std::string> listed(ports.size());
  std::transform(ports.begin(), ports.end(), listed.begin(),
                 [](const quenvaro::ports::PortInfo& port) { return port.path; });
  // While connected the choice is the open port, whatever the operator
  // pointed at since.
  const bool connected = connection_.connected();
  const quenvaro::console::PortChoice choice = quenvaro::console::choose_port(
      listed, connected ? open_port_ : port_var, connected || port_chosen_);
  {
    const QSignalBlocker quiet(port_cb);
    port_cb->set_ports(ports, choice);
  }
  port_var = choice.port;  // with no port left and none chosen, the last name stays
  // The first fill comes before the log exists.
  if (ports.empty() && log_text != nullptr) {
    _log(QStringLiteral("未找到串口：请连接控制板或启动 hand_sim，然后按 刷新 (F5)"));
  }
}

void HandGUI::_toggle_connect() {
  if (connection_.connected()) {
    disconnect();
    return;
  }
  const std::string port = port_var;
  if (port.empty()) {
    _log(QStringLiteral("请选择串口"));
    return;
  }
  if (port_cb->choice_gone()) {  // whatever holds the name now is not what was chosen
    _log(QString::fromStdString(quenvaro::session::gone_choice_text(port)));
    return;
  }
  const QString name = quenvaro::console::shown_port_name(port);
  try {
    connection_.connect(port);
    open_port_ = port;
    port_chosen_ = true;
    connect_btn->setText(QStringLiteral("断开"));
    show_status();
    _log(QStringLiteral("已连接 ") + name);
    // Gives the board time to settle after the open before the first frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    _send(quenvaro::CMD.at("nop"));
  } catch (const std::exception& error) {
    QString line = QString::fromStdString(quenvaro::session::connect_failed_text(error));
    if (quenvaro::session::port_list_outdated(error)) line += QStringLiteral("，请按 刷新 (F5)");
    _log(line);
  }
}

void HandGUI::_send(std::uint8_t cmd_id, quenvaro::Bytes payload) {
  if (!connection_.connected()) {
    _log(QStringLiteral("未连接，请先连接串口"));
    return;
  }
  connection_.send(cmd_id, std::move(payload));
}

void HandGUI::disconnect() {
  let_go_of_sliders();
  const std::size_t discarded = connection_.disconnect();
  written_angles_due_ = written_angles_due_ || discarded > 0;
  after_drain();  // at once when every frame written has been seen
  deadline_timer_->stop();
  connect_btn->setText(QStringLiteral("连接"));
  show_status();
  if (discarded > 0) _log(QString::fromStdString(quenvaro::session::discarded_text(discarded)));
  _log(QStringLiteral("已断开"));
  // A lost link is most often a port gone: the list says so at once.
  port_cb->when_closed([this] { _refresh_ports(); });
}

void HandGUI::send_stop() {
  let_go_of_sliders();
  if (!connection_.connected()) {
    _send(quenvaro::CMD.at("stop"));  // only logs that it is not connected
    return;
  }
  connection_.send_stop();
}

void HandGUI::show_status() {
  const QString mark = QStringLiteral("● ");
  QString name = QStringLiteral("未连接");
  QString suffix;
  QColor colour = STATUS_RED;
  if (connection_.silent()) {
    name = quenvaro::console::shown_port_name(open_port_);
    suffix = QStringLiteral(" (无应答)");
    colour = STATUS_AMBER;
  } else if (connection_.connected()) {
    name = quenvaro::console::shown_port_name(open_port_);
    colour = STATUS_GREEN;
  }
  // Every drain asks; most change nothing.
  if (!status_label->set_parts(mark, name, suffix)) return;
  QPalette palette = status_label->palette();
  palette.setColor(QPalette::WindowText, colour);
  status_label->setPalette(palette);
}
