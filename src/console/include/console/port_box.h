// The port drop-down: a fixed width, long device names elided so that the
// part that tells two ports apart stays in view. Each entry shows its name
// printable (ports::printable_port_name) and keeps the name's own bytes, which are
// what a connect opens. A port the operator chose stays chosen while it is
// not listed, as an entry of its own marked gone, so that a connect never
// opens a board nobody chose.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QString>

#include "ports/port_list.h"

class QFontMetrics;

namespace quenvaro::console {

// What the closed drop-down shows of `name` in `width` pixels: the whole
// name if it fits; else "…/" and the last path element, which tells a
// simulator's published port from another's; else that element elided in
// its middle.
QString elided_port_name(const QString& name, const QFontMetrics& metrics, int width);

// A port's name as the operator reads it: one line, valid text.
QString shown_port_name(const std::string& port);

// The port the box has chosen after a listing.
struct PortChoice {
  std::string port;   // its bytes; empty: none
  bool gone = false;  // not listed: shown as an entry of its own, marked gone
};

// The choice after the ports were listed (again), `listed` by their bytes in
// list order: `current` while it is listed; when it is not, a choice the
// operator made (`by_operator`, also a port connected to) stays, gone; one
// nobody made gives way to the first listed, and with none listed stays
// as the box's text, without an entry.
PortChoice choose_port(const std::vector<std::string>& listed, const std::string& current,
                       bool by_operator);

class PortBox : public QComboBox {
 public:
  explicit PortBox(int width_chars);

  // Refills the list with whole names (the open list and each entry's
  // tooltip show them whole, the tooltip and accessible description with
  // port_description) and makes `choice` the current entry: a gone one is
  // added after them, greyed, not selectable, its text and accessible text
  // marked GONE_PORT_MARK; a choice with no entry is shown as the box's text.
  void set_ports(const std::vector<quenvaro::ports::PortInfo>& ports, const PortChoice& choice);
  // The chosen entry's port, by its own bytes; empty with no entry chosen.
  std::string chosen_port() const;
  // Whether the chosen entry is a port no longer listed.
  bool choice_gone() const;
  // Runs `change` now, or, while the list is open, once it closes: an entry
  // must not move under the operator's pointer.
  void when_closed(std::function<void()> change);
  // The text the closed box shows for its current entry.
  QString shown_text() const;
  // Whether the open list has the keyboard, or had it for the key being
  // handled now: the key that closes the list may reach the window's
  // shortcuts after the list is gone.
  bool list_has_keys() const;

  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void describe_choice();  // the box's tooltip and description follow its entry
  void add_entry(const std::string& port, const QString& description);
  void add_gone_entry(const std::string& port);

  QString kept_name_;  // shown while the list is empty
  bool just_closed_ = false;
  std::function<void()> pending_;  // waits for the list to close
};

}  // namespace quenvaro::console
