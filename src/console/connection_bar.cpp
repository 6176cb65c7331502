/*
 * Builds the bar's row of port list, refresh and connect buttons and status label, and keeps
 * port_, the port a connect opens. port_chosen_ records whether the operator picked it, through
 * the box or by connecting. show_ports refills the box with its signals blocked, so a refill is
 * never taken for a pick, then adopts what choose_port settled on. show_link repaints the label
 * only when set_parts reports a change.
 */
#include "console/connection_bar.h"

#include <algorithm>

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>

#include "console/port_box.h"
#include "console/port_watch.h"
#include "console/status_label.h"
#include "console/widget_helpers.h"

namespace quenvaro::console {

namespace {
const QColor STATUS_RED(0xFF, 0x00, 0x00);
const QColor STATUS_GREEN(0x00, 0x80, 0x00);
const QColor STATUS_AMBER(0xB8, 0x86, 0x0B);  // the board does not answer
}  // namespace

ConnectionBar::ConnectionBar(QWidget* parent) : QWidget(parent) {
  auto* bar = new QHBoxLayout(this);
  bar->setContentsMargins(8, 4, 8, 4);
  bar->setSpacing(0);

  bar->addWidget(make_label(QStringLiteral("串口:")));
  bar->addSpacing(4 + 2);

  port_box_ = new PortBox(16);
  port_box_->setObjectName(QStringLiteral("port_cb"));
  port_box_->setAccessibleName(QStringLiteral("串口"));
  // The refill holds the box's signals back: a change seen here is the operator's.
  connect(port_box_, &QComboBox::currentIndexChanged, this, [this] {
    port_ = port_box_->chosen_port();
    port_chosen_ = true;
  });
  bar->addWidget(port_box_);
  bar->addSpacing(2 + 2);

  auto* refresh_btn = make_button(QStringLiteral("刷新"), QStringLiteral("refresh_btn"), 5);
  connect(refresh_btn, &QPushButton::clicked, this, &ConnectionBar::refresh_requested);
  bar->addWidget(refresh_btn);
  bar->addSpacing(2 + 2);

  connect_btn_ = make_button(QStringLiteral("连接"), QStringLiteral("connect_btn"));
  connect(connect_btn_, &QPushButton::clicked, this, &ConnectionBar::connect_clicked);
  bar->addWidget(connect_btn_);
  bar->addSpacing(2 + 8);

  // Never narrower than the widest state with the name cut to its ellipsis.
  status_label_ = new StatusLabel(QStringLiteral("● … (无应答)"));
  status_label_->setObjectName(QStringLiteral("status_label"));
  show_link(Link::Disconnected, {});
  bar->addWidget(status_label_);
  bar->addStretch(1);
}

bool ConnectionBar::choice_gone() const { return port_box_->choice_gone(); }

bool ConnectionBar::list_has_keys() const { return port_box_->list_has_keys(); }

void ConnectionBar::show_ports(const std::vector<ports::PortInfo>& ports,
                               const std::string* open_port) {
  std::vector<std::string> listed(ports.size());
  std::transform(ports.begin(), ports.end(), listed.begin(),
                 [](const ports::PortInfo& port) { return port.path; });
  // While connected, the open port is the choice and counts as chosen; otherwise the last port is
  // kept only if the operator picked it.
  const PortChoice choice = choose_port(listed, open_port != nullptr ? *open_port : port_,
                                        open_port != nullptr || port_chosen_);
  {
    // The blocker lasts to the end of this block, so set_ports' index changes never reach the pick
    // handler.
    const QSignalBlocker quiet(port_box_);
    port_box_->set_ports(ports, choice);
  }
  port_ = choice.port;  // with no port left and none chosen, the last name stays
}

void ConnectionBar::watch(std::unique_ptr<ports::PortWatcher> watcher) {
  // No pointer is kept here; the PortWatch gets `this` as its last argument and asks for a refresh
  // by emitting refresh_requested.
  new PortWatch(
      std::move(watcher), port_box_, [this] { emit refresh_requested(); }, this);
}

void ConnectionBar::refresh_when_closed() {
  port_box_->when_closed([this] { emit refresh_requested(); });
}

void ConnectionBar::show_connected(const std::string& port) {
  port_ = port;
  // Connecting counts as a pick, so the port stays chosen if it later drops out of the list.
  port_chosen_ = true;
  connect_btn_->setText(QStringLiteral("断开"));
}

void ConnectionBar::show_disconnected() { connect_btn_->setText(QStringLiteral("连接")); }

bool ConnectionBar::show_link(Link link, const std::string& port) {
  QString name = QStringLiteral("未连接");
  QString suffix;
  QColor colour = STATUS_RED;
  if (link != Link::Disconnected) {
    name = shown_port_name(port);
    // Silent gives amber with the (无应答) suffix; Answering gives green with none.
    colour = link == Link::Silent ? STATUS_AMBER : STATUS_GREEN;
    if (link == Link::Silent) suffix = QStringLiteral(" (无应答)");
  }
  // When the label already showed these parts, the palette is left alone and false tells the
  // caller nothing changed.
  if (!status_label_->set_parts(QStringLiteral("● "), name, suffix)) return false;
  QPalette palette = status_label_->palette();
  palette.setColor(QPalette::WindowText, colour);
  status_label_->setPalette(palette);
  return true;
}

}  // namespace quenvaro::console
