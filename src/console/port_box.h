// The port drop-down: a fixed width, long device names elided so that the
// part that tells two ports apart stays in view.
#pragma once

#include <QComboBox>
#include <QString>

class QFontMetrics;

namespace quenvaro::console {

// What the closed drop-down shows of `name` in `width` pixels: the whole
// name if it fits; else "…/" and the last path element, which tells a
// simulator's published port from another's; else that element elided in
// its middle.
QString elided_port_name(const QString& name, const QFontMetrics& metrics, int width);

class PortBox : public QComboBox {
 public:
  explicit PortBox(int width_chars);

  // Refills the list with whole names (the open list and each entry's
  // tooltip show them whole) and chooses the first; with none listed, the
  // box shows kept_name.
  void set_ports(const QStringList& names, const QString& kept_name);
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
  QString kept_name_;  // shown while the list is empty
  bool just_closed_ = false;
};

}  // namespace quenvaro::console
