// The connection bar: the port list with 刷新, the connect button and the
// status label. It keeps the operator's choice of port and asks for a
// refresh or a connect; what it lists and shows comes from the window.
// GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "ports/port_list.h"
#include "ports/port_watcher.h"

class QPushButton;

namespace quenvaro::console {

class PortBox;
class StatusLabel;

class ConnectionBar : public QWidget {
  Q_OBJECT

 public:
  // What the status label tells of the link.
  enum class Link { Disconnected, Answering, Silent };

  explicit ConnectionBar(QWidget* parent = nullptr);

  // The port a connect opens: the operator's choice, or what the list chose.
  const std::string& port() const { return port_; }
  // Whether that choice is a port no longer listed.
  bool choice_gone() const;
  // Whether the open port list has the keyboard (Esc is then the list's).
  bool list_has_keys() const;

  // Refills the list; the choice stays while it is not listed (marked gone).
  // While connected, `open_port` is the choice, whatever was pointed at since.
  void show_ports(const std::vector<ports::PortInfo>& ports, const std::string* open_port);
  // Asks for a refresh when the hardware changes, through `watcher`.
  void watch(std::unique_ptr<ports::PortWatcher> watcher);
  // Asks for a refresh now, or once the open list closes.
  void refresh_when_closed();
  // The button and the status: connected to `port`, or not.
  void show_connected(const std::string& port);
  void show_disconnected();
  // The status label; `port` is named unless disconnected. False when it
  // showed that already.
  bool show_link(Link link, const std::string& port);

 signals:
  void refresh_requested();  // 刷新, or the hardware changed
  void connect_clicked();    // 连接 or 断开

 private:
  PortBox* port_box_ = nullptr;
  QPushButton* connect_btn_ = nullptr;
  StatusLabel* status_label_ = nullptr;
  std::string port_;
  // The operator chose port_ (or connected to it): it stays chosen while it
  // is not listed.
  bool port_chosen_ = false;
};

}  // namespace quenvaro::console
