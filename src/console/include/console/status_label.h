// The connection status label: one line, a fixed part around a name. When
// the label is narrower than the whole text, the name is elided in its
// middle (the fixed parts stay whole while they fit), so a long port name
// never widens the window.
#pragma once

#include <QLabel>
#include <QString>

namespace quenvaro::console {

class StatusLabel : public QLabel {
 public:
  // The label is never narrower than `narrowest` needs.
  explicit StatusLabel(QString narrowest);

  // Shows prefix + name + suffix; the whole text is also the label's text(),
  // tooltip and accessible name. False, and nothing changes, when the label
  // shows that already.
  bool set_parts(const QString& prefix, const QString& name, const QString& suffix);
  // What the label draws at its present width.
  QString shown_text() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString narrowest_;
  QString prefix_;
  QString name_;
  QString suffix_;
};

}  // namespace quenvaro::console
