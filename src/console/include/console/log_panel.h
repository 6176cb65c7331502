// The log panel: the operator's only channel, one line per message, each
// behind the local time. GUI thread only.
#pragma once

#include <QGroupBox>
#include <QStringList>

namespace quenvaro::console {

class LogView;

class LogPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit LogPanel(QWidget* parent = nullptr);

  // Several messages with one time stamp, in one append (a burst of the
  // traffic display's lines); nothing for none.
  void log_lines(const QStringList& messages);

 private:
  LogView* log_text_ = nullptr;
};

}  // namespace quenvaro::console
