// The log panel: the operator's only channel, one line per message.
#include "console/hand_gui.h"

#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTime>

#include "console/log_format.h"
#include "console/log_view.h"

namespace {

constexpr int LOG_LINES = 6;
// The log may shrink below its six lines in a small window, never below this.
constexpr int LOG_MIN_LINES = 3;

QFont log_font() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontDatabase::families().contains(QStringLiteral("Consolas"))) {
    font = QFont(QStringLiteral("Consolas"));
  }
  font.setPointSize(9);
  // Hex, times and Han characters need no shaping or kerning; laying out a
  // line without them is a quarter cheaper, and the log gets many lines.
  font.setStyleStrategy(QFont::PreferNoShaping);
  font.setKerning(false);
  return font;
}

}  // namespace

QWidget* HandGUI::build_log_panel() {
  auto* frame = new QGroupBox(QStringLiteral("通信日志"));
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(4, 4, 4, 4);

  log_text = new quenvaro::console::LogView;
  log_text->setObjectName(QStringLiteral("log_text"));
  log_text->setAccessibleName(QStringLiteral("通信日志"));
  log_text->setFont(log_font());
  log_text->set_visible_lines(LOG_LINES, LOG_MIN_LINES);
  layout->addWidget(log_text);
  return frame;
}

void HandGUI::_log(const QString& message) { log_lines({message}); }

void HandGUI::log_lines(const QStringList& messages) {
  if (messages.isEmpty()) return;
  const QTime now = QTime::currentTime();
  QStringList lines;
  lines.reserve(messages.size());
  for (const QString& message : messages) lines << quenvaro::console::log_line(now, message);
  log_text->append_lines(lines);
}
